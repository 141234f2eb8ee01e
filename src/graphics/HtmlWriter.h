// Small HTML writers shared by the entry page and the picture pages. Each
// takes the open output stream first and writes its markup around the text
// as given: texts taken from an input go through html_escape before any of
// our markup is added to them.
#pragma once

#include <cstdio>
#include <string>

// The text with "&", "<" and ">" written as character references, so that
// input text shows as text whatever it holds.
std::string html_escape(const std::string& text);

// Document type, <HTML>, the head with its title line, and the body tag.
void html_begin_page(FILE* out, const std::string& title);
// "<title> %s </title>\n".
void html_title(FILE* out, const std::string& title);
// "</BODY>\n</HTML>\n".
void html_end_page(FILE* out);
// "<h%d> %s </h%d>\n" with the absolute value of the level.
void html_heading(FILE* out, int level, const std::string& text);
// "<p>\n".
void html_paragraph(FILE* out);
// The text itself; nothing for a null text.
void html_text(FILE* out, const char* text);
void html_text(FILE* out, const std::string& text);
// "<%s>\n" and "</%s>\n".
void html_open_tag(FILE* out, const std::string& name);
void html_close_tag(FILE* out, const std::string& name);
// A list: "itemize" stands for "ul", any other name for itself.
void html_begin_list(FILE* out, const std::string& name);
void html_end_list(FILE* out, const std::string& name);
// "<li> %s %s\n"; a null bullet writes as "".
void html_list_item(FILE* out, const char* bullet, const std::string& text);
// "<br>", no line end.
void html_line_break(FILE* out);
