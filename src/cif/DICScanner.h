// Scanner state of one dictionary text parse, and the interface through which
// the generated scanner and grammar report what they read.
//
// The generated code is reentrant: each RunGrammar() makes a fresh scanner
// whose extra data is this object, so nothing of an earlier (possibly
// abandoned) parse is ever read again. One parse at a time per object.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Token codes shared by the scanner actions and the grammar.
namespace DicToken {
constexpr int EndOfInput = 0;
constexpr int Rejected = 1;  // end of input inside an open text field
constexpr int ItemName = 257;
constexpr int Value = 258;
constexpr int TextField = 259;
constexpr int Loop = 260;
constexpr int DataBlock = 261;
constexpr int Inapplicable = 262;
constexpr int Unknown = 263;
constexpr int SaveHeading = 264;
constexpr int SaveEnd = 265;
}  // namespace DicToken

class DICScanner {
public:
    DICScanner();
    virtual ~DICScanner();

    DICScanner(const DICScanner&) = delete;
    DICScanner& operator=(const DICScanner&) = delete;

    // Opens the log for writing (truncating it) and keeps the verbose pointer.
    void OpenLog(const char* logName, int* verbose);
    void Reset();
    void FreeBuffer();

    // Runs the dictionary grammar over Input(). Returns 0 when the input was
    // accepted, 1 after a syntax error that could not be recovered from,
    // 2 when the parse stack overflowed.
    int RunGrammar();

    void SetInput(FILE* in) { input_ = in; }
    FILE* Input() const { return input_; }

    int Line() const { return line_; }
    int SaveFrameState() const { return saveFrameState_; }
    bool InTextField() const { return inTextField_ != 0; }

    // Writes one line (text and a newline) to the log, when it is open.
    void LogLine(std::string_view text);

    // Scanner actions. Each returns the token code to hand to the grammar,
    // or NoToken when the scan goes on.
    static constexpr int NoToken = -1;
    int ScanTextField(const char* text, size_t len);
    void ScanWhiteSpace(const char* text, size_t len);
    void AppendToTextField(const char* text, size_t len);
    int ScanSaveItemHeading(std::string_view heading);
    int ScanSaveCategoryHeading(std::string_view heading);
    int ScanSaveEnd();
    int ScanEndOfInput();
    const std::string& TextAccumulator() const { return text_; }

    // Grammar actions, run by the generated grammar in reading order.
    virtual void SetItemName(std::string_view name) = 0;
    virtual void SetValue(std::string_view value) = 0;
    virtual void SetTextValue(std::string_view text) = 0;
    virtual void SetInapplicable() = 0;
    virtual void SetUnknown() = 0;
    virtual void ResetLoop() = 0;
    virtual void ItemValue() = 0;
    virtual void LoopFirstItem() = 0;
    virtual void LoopItem() = 0;
    virtual void LoopValue() = 0;
    virtual void CheckLoopCount() = 0;
    virtual void BeginSaveFrame(std::string_view heading) = 0;
    virtual void EndSaveFrame() = 0;
    virtual void BeginBlock(std::string_view heading) = 0;
    // "parse error" or "parser stack overflow"
    virtual void Error(const char* message) = 0;

protected:
    bool InsideFrame() const { return saveFrameState_ == 1 || saveFrameState_ == 2; }
    void ResetSaveFrameState() { saveFrameState_ = 0; }

    std::string text_;     // text accumulator of the open text field
    int inTextField_ = 0;
    FILE* log_ = nullptr;
    int* verbose_ = nullptr;
    int line_ = 1;
    int saveFrameState_ = 0;  // 0 outside, 1 category frame, 2 item frame
    FILE* input_ = nullptr;
};
