// Lexical and syntactic front end of the CIF reader.
//
// CifScanner carries the scanner state of one parse (line count, open text
// field, log) and the grammar hooks; CifParser derives from it and turns the
// hooks into tables. Every parse creates its own generated scanner and parser
// state, so nothing is shared between parses.
#pragma once

#include <cstdio>
#include <string>

// Semantic value of a token. The text lives in the scanner's buffer (or the
// text-field accumulator) and stays valid only until the next token is read;
// the grammar consumes every value before that.
struct CifTokenValue {
    const char* text;
    int length;
};

// What the scanner returns at the end of input while a text field is still
// open: a token number that no grammar state accepts.
constexpr int kCifUnfinishedTextToken = 1;

class CifScanner {
public:
    CifScanner();
    virtual ~CifScanner();

    CifScanner(const CifScanner&) = delete;
    CifScanner& operator=(const CifScanner&) = delete;

    void Reset();
    void FreeBuffer();
    // Stores the verbose switch; when a name is given, makes the log there
    // afresh: whatever stood at the name (an earlier log, a link) is
    // replaced, never written through.
    void OpenLog(const char* fileName, int* verbose);
    // Closes the log; false when it was to be written and could not be
    // made, or a line of it was lost.
    bool CloseLog();

    int Line() const { return line_; }
    bool InTextField() const { return inTextField_; }

    // Grammar hooks, called in input order by the generated parser.
    virtual void SetItemName(const char* text, int length) {}
    virtual void AddItemValue() {}
    virtual void ResetLoop() {}
    virtual void BeginLoop() {}
    virtual void AddLoopItem() {}
    virtual void AddLoopValue() {}
    virtual void CheckLoopCount() {}
    virtual void SetValue(const char* text, int length) {}
    virtual void SetTextValue(const char* text, int length) {}
    virtual void SetInapplicable() {}
    virtual void SetUnknown() {}
    virtual void BeginBlock(const char* text, int length) {}
    // A grammar error in the grammar's own words ("parse error",
    // "parser stack overflow") or a scanner failure.
    virtual void Error(const char* message) {}

    // Scanner actions (called by the generated scanner only).
    // Rule for a ";" line: returns 1 when it closed a field, else 0.
    int ScanTextField(const char* text, int length);
    void ScanWhiteSpace(const char* text, int length) {
        for (int i = 0; i < length; ++i) line_ += text[i] == '\n';
        if (inTextField_) text_.append(text, length);
    }
    // At the end of input: kCifUnfinishedTextToken after an open field, else 0.
    int ScanEndOfInput();
    void AppendText(const char* text, int length) { text_.append(text, length); }
    const std::string& TextAccumulator() const { return text_; }

protected:
    // Runs the grammar over the input: 0 accepted, 1 abandoned (also after a
    // scanner failure, which is reported through Error), 2 stack overflow.
    int RunGrammar(FILE* input);

    void WriteLog(const std::string& line);
    int* Verbose() const { return verbose_; }

private:
    std::string text_;
    bool inTextField_ = false;
    int line_ = 1;
    FILE* log_ = nullptr;
    bool logLost_ = false;
    int* verbose_ = nullptr;
};
