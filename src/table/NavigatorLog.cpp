// Diagnostic printers of the block store; they write to the trace log and do
// nothing unless the file was opened verbose.
#include <cctype>
#include <cstdlib>
#include <iomanip>
#include <string>

#include "table/FileNavigator.h"

// A positive code is flagged as invalid and never looked up, so code 5 prints "Invalid error code"
// followed by " (Unknown error code: 5 ) "; zero and negative codes use the text from
// FileNavigatorErrorText when it has one.
void FileNavigator::PrintError(int code) {
    auto* t = Trace();
    if (t == nullptr) return;
    if (code > 0) *t << "Invalid error code\n";
    *t << " (";
    const char* text = code > 0 ? nullptr : FileNavigatorErrorText(code);
    if (text != nullptr) {
        *t << text;
    } else {
        *t << "Unknown error code: " << code << " ";
    }
    *t << ") " << std::endl;
}

// Prints one entry only when there is an index, the entry lies in 0 to _nextDataItemIndex - 1 and
// it loads without error; anything else is skipped silently.
void FileNavigator::PrintIndexEntry(int entry) {
    auto* t = Trace();
    if (t == nullptr || !HasIndex() || entry < 0 || entry >= _nextDataItemIndex) return;
    IndexEntry e{};
    if (LoadEntry(entry, e) != 0) return;
    *t << "FileNavigator Position " << entry << " blockNumber " << e.blockNumber << " offset      " << e.offset
       << " length      " << e.length << " vLength     " << e.vLength << " dataType    " << e.dataType << "\n";
}

void FileNavigator::PrintIndex() {
    auto* t = Trace();
    if (t == nullptr) return;
    const char* banner = "FileNavigator::PrintIndex*FileNavigator::PrintIndex*FileNavigator::PrintIndex";
    *t << std::string(84, '+') << "\n"
       << banner << "\n"
       << "File Navigator Index\n"
       << "_filename:         " << (_filename ? _filename : "") << "\n"
       << "_mode:             " << _mode << "\n"
       << "_nextDataItemIndex:  " << _nextDataItemIndex << "\n"
       << "_currentBlock:     " << _currentBlock << "\n"
       << "_currentOffset:    " << _currentOffset << "\n"
       << "_indicesAllocated: " << _indicesAllocated << "\n"
       << "_indexInfo.fileIndexBlock:     " << _indexInfo.fileIndexBlock << "\n"
       << "_indexInfo.fileIndexNumBlocks: " << _indexInfo.fileIndexNumBlocks << "\n"
       << "_indexInfo.fileIndexLength:    " << _indexInfo.fileIndexLength << "\n"
       << std::string(54, '-') << "\n";
    // Each entry goes through PrintIndexEntry, which repeats the trace and bounds checks per
    // entry.
    for (int i = 0; i < _nextDataItemIndex; ++i) PrintIndexEntry(i);
    *t << banner << "\n";
    // Trailer of twenty "eod" joined by plus signs.
    for (int i = 0; i < 20; ++i) *t << (i ? "+" : "") << "eod";
    *t << "\n\n";
    t->flush();
}

// Reads each item back with the getter that matches its dataType and prints it; entries that fail
// to load are skipped, and error codes from the getters are not checked.
void FileNavigator::PrintItems() {
    auto* t = Trace();
    if (t == nullptr || !HasIndex()) return;
    for (int i = 0; i < _nextDataItemIndex; ++i) {
        IndexEntry e{};
        if (LoadEntry(i, e) != 0) continue;
        *t << std::string(65, '+') << "\n"
           << "File Position [" << i << "] blockNumber " << e.blockNumber << " dataType    " << e.dataType
           << " offset      " << e.offset << " length      " << e.length << " vLength     " << e.vLength << "\n";
        // A negative block number marks a deleted item, which has no data to read.
        if (e.blockNumber < 0) {
            *t << "Data deleted\n";
            continue;
        }
        int err = 0;
        unsigned n = 0;
        switch (e.dataType) {
        case FN_STRINGS: {
            // The getters hand back memory that is released here with std::free, each string and
            // then the array.
            char** texts = GetStrings(i, n, err);
            *t << "   Strings = " << n << "\n";
            for (unsigned j = 0; j < n; ++j) {
                *t << "   [" << j << "] " << texts[j] << "\n";
                std::free(texts[j]);
            }
            std::free(texts);
            break;
        }
        case FN_STRING: {
            // GetString may return null, which prints as NULL; std::free on null does nothing.
            char* text = GetString(i, err);
            if (text != nullptr) {
                *t << "   String[" << std::char_traits<char>::length(text) << "] = " << text << "\n";
            } else {
                *t << "   String is NULL\n";
            }
            std::free(text);
            break;
        }
        case FN_WORD: *t << "   Word = " << GetWord(i, err) << "\n"; break;
        case FN_WORDS: {
            int* v = GetWords(i, n, err);
            *t << "   Words = " << n << "\n";
            for (unsigned j = 0; j < n; ++j) *t << "   [" << j << "] " << v[j] << "\n";
            std::free(v);
            break;
        }
        case FN_UWORD: *t << "   uWord = " << GetUWord(i, err) << "\n"; break;
        case FN_UWORDS: {
            unsigned* v = GetUWords(i, n, err);
            *t << "   uWords = " << n << "\n";
            for (unsigned j = 0; j < n; ++j) *t << "   [" << j << "] " << v[j] << "\n";
            std::free(v);
            break;
        }
        default: *t << "No method for data type " << e.dataType << "\n"; break;
        }
    }
    *t << "+";
    for (int i = 0; i < 17; ++i) *t << "eod+";
    *t << "\n";
    t->flush();
}

// Prints all BLKSIZE bytes of _buffer, ten per line, each as its character (a space if
// unprintable) and its signed decimal value in three columns; byte 0xFF shows as a space and then
// "(x -1)".
void FileNavigator::PrintBuffer() {
    auto* t = Trace();
    if (t == nullptr) return;
    *t << " " << std::string(58, '+');
    for (int i = 0; i < BLKSIZE; ++i) {
        if (i % 10 == 0) *t << "\n";
        const char c = _buffer[i];
        *t << (std::isprint(static_cast<unsigned char>(c)) ? c : ' ') << " (x" << std::setw(3)
           << static_cast<int>(static_cast<signed char>(c)) << ") ";
    }
    *t << "\n" << std::string(59, '+') << "\n";
    t->flush();
}
