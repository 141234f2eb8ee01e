// InternedText: a short text held once for the whole run, such as a chain
// id, residue name or geometry class label that hundreds of thousands of
// records repeat. A value is one pointer to the shared copy; equal texts
// share it. The shared copies live until the process ends: they are the
// few distinct names the entries use, not the records.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

class InternedText {
  public:
    InternedText() noexcept : text_(&Empty()) {}
    InternedText(std::string_view text) : text_(&Intern(text)) {}
    InternedText(const char* text) : text_(&Intern(text != nullptr ? std::string_view(text) : std::string_view())) {}
    InternedText(const std::string& text) : text_(&Intern(text)) {}

    const std::string& str() const noexcept { return *text_; }
    operator const std::string&() const noexcept { return *text_; }
    operator std::string_view() const noexcept { return *text_; }
    const char* c_str() const noexcept { return text_->c_str(); }
    size_t size() const noexcept { return text_->size(); }
    bool empty() const noexcept { return text_->empty(); }

    // Equal texts share one copy, so equality is identity.
    friend bool operator==(const InternedText& a, const InternedText& b) noexcept { return a.text_ == b.text_; }
    friend bool operator==(const InternedText& a, std::string_view b) noexcept { return *a.text_ == b; }
    friend bool operator==(const InternedText& a, const char* b) noexcept { return *a.text_ == std::string_view(b); }
    friend bool operator==(const InternedText& a, const std::string& b) noexcept { return *a.text_ == b; }
    friend std::ostream& operator<<(std::ostream& out, const InternedText& text) { return out << *text.text_; }

  private:
    static const std::string& Empty() noexcept;
    static const std::string& Intern(std::string_view text);

    const std::string* text_;
};
