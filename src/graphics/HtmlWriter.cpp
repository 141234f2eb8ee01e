/*
 * Writes small pieces of HTML to an open stdio stream, each function emitting its fixed markup
 * with fputs or fprintf around the text it is given. Only html_escape changes the text it gets, so
 * callers pass input-derived text through it before handing it to the others. html_begin_page
 * writes its title line by calling html_title, and a page opened with it is closed with
 * html_end_page.
 */
#include "graphics/HtmlWriter.h"

#include <cstdlib>

std::string html_escape(const std::string& text) {
    std::string out;
    // The output is never shorter than the input, so reserving the input length avoids the first
    // reallocations.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void html_begin_page(FILE* out, const std::string& title) {
    std::fputs("<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n", out);
    std::fputs("<HTML>\n", out);
    std::fputs("<HEAD>\n", out);
    html_title(out, title);
    std::fputs("</HEAD>\n", out);
    std::fputs("<BODY BGCOLOR=\"#FFFFFF\">\n", out);
}

void html_title(FILE* out, const std::string& title) {
    std::fprintf(out, "<title> %s </title>\n", title.c_str());
}

void html_end_page(FILE* out) {
    std::fputs("</BODY>\n", out);
    std::fputs("</HTML>\n", out);
}

void html_heading(FILE* out, int level, const std::string& text) {
    // A negative level writes the same tag as its positive one, e.g. -2 and 2 both give "<h2> ...
    // </h2>".
    const int n = std::abs(level);
    std::fprintf(out, "<h%d> %s </h%d>\n", n, text.c_str(), n);
}

void html_paragraph(FILE* out) {
    std::fputs("<p>\n", out);
}

void html_text(FILE* out, const char* text) {
    if (text != nullptr) std::fputs(text, out);
}

void html_text(FILE* out, const std::string& text) {
    std::fputs(text.c_str(), out);
}

void html_open_tag(FILE* out, const std::string& name) {
    std::fprintf(out, "<%s>\n", name.c_str());
}

void html_close_tag(FILE* out, const std::string& name) {
    std::fprintf(out, "</%s>\n", name.c_str());
}

void html_begin_list(FILE* out, const std::string& name) {
    // Begin and end map the name the same way, so the closing tag always matches the opening one.
    html_open_tag(out, name == "itemize" ? "ul" : name);
}

void html_end_list(FILE* out, const std::string& name) {
    html_close_tag(out, name == "itemize" ? "ul" : name);
}

void html_list_item(FILE* out, const char* bullet, const std::string& text) {
    std::fprintf(out, "<li> %s %s\n", bullet != nullptr ? bullet : "", text.c_str());
}

void html_line_break(FILE* out) {
    std::fputs("<br>", out);
}
