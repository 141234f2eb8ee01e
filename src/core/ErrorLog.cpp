/*
 * Keeps one process-wide log in file-scope state. open_error_log or open_error_log_stream installs
 * a stream. Each entry then passes the verbosity and open-log check in log_takes, printf-style
 * text is expanded into a std::string, and write_entry adds the header before flush_log updates
 * the failure and loss counters. The fatal path cannot use stdio or the heap, so ordinary code
 * keeps the descriptor and UTC offset in sig_atomic_t copies. fatal_error_exit rebuilds the same
 * entries in fixed stack buffers and writes them with write(2). install_program_error_handler
 * routes crash signals there, while program_error_handler is the stdio version for ordinary
 * callers.
 */
#include "core/ErrorLog.h"

#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/RunSignals.h"
#include "core/TextUtil.h"

namespace {

// Highest level that reaches the file; at 0 error_log_printf returns before expanding its format.
int g_verbosity = 2;
// The open log stream, or null when none; owned here and closed by close_error_log or by a later
// open.
FILE* g_log = nullptr;
char g_program[100] = "";
// When the log was last opened; debug headers show the seconds elapsed since then.
time_t g_open_time = 0;
// Nonzero: entries that reach the file are also echoed to standard output.
int g_echo = 0;
// Stays set until another stream is opened: a failed flush, a stream error found at close, or a
// failed fclose sets it.
int g_failed = 0;
// A log was asked for but could not be opened; and the entries that did
// not reach the file, for that reason or a failed write.
int g_missing = 0;
// Never reset, so readings from error_log_lost_count can be compared across reopenings.
long g_lost = 0;
// Null means time(); otherwise every time stamp and debug timing comes from it, including those
// written on the fatal path.
ErrorLogClock g_clock = nullptr;

// Read by the signal-safe exit: the log's descriptor and the local offset
// from UTC, both taken while ordinary code runs (the offset again with every
// entry, so a change of summer time during a run is followed).
volatile sig_atomic_t g_log_fd = -1;
// Seconds east of UTC, taken from tm_gmtoff; put_time_stamp adds it to UTC instead of calling
// localtime.
volatile sig_atomic_t g_utc_offset = 0;

time_t now() {
    return g_clock != nullptr ? g_clock() : time(nullptr);
}

// A failed conversion keeps the previously remembered offset.
void remember_utc_offset(time_t t) {
    struct tm local;
    if (localtime_r(&t, &local) != nullptr) g_utc_offset = static_cast<int>(local.tm_gmtoff);
}

// ctime text of t without its newline and with single blanks.
void time_stamp(time_t t, char* out, size_t size) {
    // ctime_r needs at least 26 bytes; if it fails, the stamp is empty rather than left as unset
    // bytes.
    char buf[64];
    if (ctime_r(&t, buf) == nullptr) buf[0] = '\0';
    normalize_white_space(buf);
    std::snprintf(out, size, "%s", buf);
}

void write_entry(int level, const char* text) {
    time_t t = now();
    char stamp[64];
    time_stamp(t, stamp, sizeof stamp);
    remember_utc_offset(t);
    // Levels 1-3 name error, warning and message. Any other level arriving here (4-10 via
    // error_log_message) gets a debug header with the level padded to two places and the seconds
    // since opening. For example, level 5 at 2.5 s gives "Debug[ 5] ... (    2.50 secs)".
    switch (level) {
        case 1:
            std::fprintf(g_log, "Error message from %s on %s\n", g_program, stamp);
            break;
        case 2:
            std::fprintf(g_log, "Warning message from %s on %s\n", g_program, stamp);
            break;
        case 3:
            std::fprintf(g_log, "Message from %s on %s\n", g_program, stamp);
            break;
        default:
            std::fprintf(g_log, "Debug[%2d] message from %s on %s (%8.2f secs)\n", level, g_program,
                         stamp, difftime(t, g_open_time));
            break;
    }
    std::fprintf(g_log, "--> %s\n", text != nullptr ? text : "(null)");
}

// Appends one printf conversion, taking its arguments from ap.
void append_formatted(std::string& out, const char* conversion, ...) {
    va_list ap;
    va_start(ap, conversion);
    // vsnprintf consumes its va_list, so a copy is kept for the second pass when the text does not
    // fit in 128 bytes.
    va_list again;
    va_copy(again, ap);
    char small[128];
    int n = std::vsnprintf(small, sizeof small, conversion, ap);
    // n is the full length needed. A negative n (an encoding error) appends nothing.
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else if (n > 0) {
        // For example, 200 characters first fail to fit, then are written into a 201-byte string
        // (room for the NUL) and appended without the NUL.
        std::string big(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), conversion, again);
        out.append(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
    va_end(ap);
}

// Expands format into a growable text. The plain conversions %c, %d, %f and
// %s are what callers use; flags, widths, precisions and length modifiers
// are honoured as printf does, so no argument is ever read with the wrong
// type. A null %s argument shows "(null)". An unknown conversion is copied
// as it stands and takes no argument.
std::string expand_format(const char* format, va_list args) {
    // Works on a copy so the caller's va_list is left for the caller to end.
    va_list ap;
    va_copy(ap, args);
    std::string out;
    const char* p = format;
    while (*p != '\0') {
        // Literal text up to the next conversion is copied in one piece.
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            out.append(p);
            break;
        }
        out.append(p, static_cast<size_t>(percent - p));
        const char* q = percent + 1;
        // A lone '%' at the very end is kept as a literal.
        if (*q == '\0') {
            out.push_back('%');
            break;
        }
        if (*q == '%') {
            out.push_back('%');
            p = q + 1;
            continue;
        }
        // Build the conversion without '*', taking star arguments now.
        std::string conversion = "%";
        while (*q != '\0' && std::strchr("-+ #0", *q) != nullptr) conversion.push_back(*q++);
        // A '*' width is read now, before any precision or value argument, matching printf's
        // argument order. The number is spliced into the conversion so append_formatted receives
        // exactly one argument.
        if (*q == '*') {
            conversion += std::to_string(va_arg(ap, int));
            ++q;
        } else {
            while (*q >= '0' && *q <= '9') conversion.push_back(*q++);
        }
        if (*q == '.') {
            conversion.push_back(*q++);
            if (*q == '*') {
                conversion += std::to_string(va_arg(ap, int));
                ++q;
            } else {
                while (*q >= '0' && *q <= '9') conversion.push_back(*q++);
            }
        }
        // Length modifiers are kept apart because they choose the va_arg type below; e.g. "%-5ld"
        // yields conversion "%-5ld" and reads a long.
        std::string length;
        while (*q != '\0' && std::strchr("hlLqjzt", *q) != nullptr) length.push_back(*q++);
        char conv = *q;
        if (conv == '\0') {  // cut off: copy as it stands
            out.append(percent);
            break;
        }
        conversion += length;
        conversion.push_back(conv);
        p = q + 1;
        switch (conv) {
            case 'd':
            case 'i':
                // Each va_arg type must match what the caller passed after C's default promotions,
                // or every later argument would be read from the wrong place.
                if (length == "l") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, long));
                } else if (length == "ll" || length == "q" || length == "j") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, long long));
                } else if (length == "z" || length == "t") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, ptrdiff_t));
                } else {
                    append_formatted(out, conversion.c_str(), va_arg(ap, int));
                }
                break;
            case 'u':
            case 'o':
            case 'x':
            case 'X':
                if (length == "l") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, unsigned long));
                } else if (length == "ll" || length == "q" || length == "j") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, unsigned long long));
                } else if (length == "z" || length == "t") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, size_t));
                } else {
                    append_formatted(out, conversion.c_str(), va_arg(ap, unsigned int));
                }
                break;
            case 'c':
                // A char passed through '...' is promoted to int, so %c reads an int.
                append_formatted(out, conversion.c_str(), va_arg(ap, int));
                break;
            case 's': {
                if (length == "l") {
                    const wchar_t* ws = va_arg(ap, const wchar_t*);
                    append_formatted(out, conversion.c_str(), ws != nullptr ? ws : L"(null)");
                } else {
                    const char* s = va_arg(ap, const char*);
                    append_formatted(out, conversion.c_str(), s != nullptr ? s : "(null)");
                }
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // float arguments arrive promoted to double, so only L selects a different type.
                if (length == "L") {
                    append_formatted(out, conversion.c_str(), va_arg(ap, long double));
                } else {
                    append_formatted(out, conversion.c_str(), va_arg(ap, double));
                }
                break;
            case 'p':
                append_formatted(out, conversion.c_str(), va_arg(ap, void*));
                break;
            // The pointer is still consumed so later conversions stay aligned with their
            // arguments; no count is stored.
            case 'n':
                (void)va_arg(ap, void*);  // never written through
                break;
            default:
                // An unknown conversion such as "%k" is copied as written, flags and width
                // included.
                out.append(percent, static_cast<size_t>(p - percent));
                break;
        }
    }
    va_end(ap);
    return out;
}

// ---- async-signal-safe writing ---------------------------------------------

struct SafeBuffer {
    // Fixed size so nothing is allocated inside a signal handler; Put silently drops whatever
    // would go past 2048 bytes.
    char data[2048];
    size_t used = 0;
    void Put(const char* s) {
        while (*s != '\0' && used < sizeof data) data[used++] = *s++;
    }
    void Put(char c) {
        if (used < sizeof data) data[used++] = c;
    }
    // Decimal, at least `width` digits with leading `pad`.
    void PutNumber(long value, int width, char pad) {
        char digits[24];
        int n = 0;
        bool negative = value < 0;
        // Negated in unsigned arithmetic so the most negative long still converts without
        // overflow.
        unsigned long v =
            negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative) digits[n++] = '-';
        // Padding fills up to width before the digits: PutNumber(7, 2, '0') gives "07".
        for (int i = n; i < width; ++i) Put(pad);
        while (n > 0) Put(digits[--n]);
    }
};

void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        // A short write continues from where it stopped; an error or a zero-byte write abandons
        // the rest, as nothing more can be done inside the handler.
        ssize_t n = write(fd, data, size);
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The normalised ctime text of t, computed without the C library's time
// conversion (which may lock): local time = UTC + the remembered offset.
void put_time_stamp(SafeBuffer& out, time_t t) {
    // Starts at Thursday because day 0 of the count, 1970-01-01, was a Thursday.
    static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    long long local = static_cast<long long>(t) + g_utc_offset;
    long long days = local / 86400;
    long long secs = local % 86400;
    // Division truncates toward zero, so a negative remainder moves into the previous day. For
    // example, local = -1 gives days -1 and secs 86399, i.e. 23:59:59 on 1969-12-31, weekday 6
    // (Wed).
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    long long z = days + 719468;
    // Traced for days 0: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, day 1, month 1,
    // year 1970.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Kept in 0-6 even for negative days.
    long long weekday = ((days % 7) + 7) % 7;

    out.Put(kDays[weekday]);
    out.Put(' ');
    out.Put(kMonths[month - 1]);
    out.Put(' ');
    // The day gets no padding, matching the normalised ctime text, whose extra blanks are
    // collapsed to one.
    out.PutNumber(static_cast<long>(day), 1, ' ');
    out.Put(' ');
    out.PutNumber(static_cast<long>(secs / 3600), 2, '0');
    out.Put(':');
    out.PutNumber(static_cast<long>(secs / 60 % 60), 2, '0');
    out.Put(':');
    out.PutNumber(static_cast<long>(secs % 60), 2, '0');
    out.Put(' ');
    out.PutNumber(static_cast<long>(year), 1, ' ');
}

// The apology as three separate level-1 entries; program_error_handler writes the same lines
// through error_log_printf.
const char* const kApology[] = {
    "\n\n\a\a\aSorry, a program error occurred.\n",
    "  Please take a note of what you were doing,\n",
    "  and contact the ZEB administration. \n\n",
};

// Adapter installed as sa_handler; the clean-up and exit happen in fatal_error_exit.
void fatal_signal(int signal_number) {
    fatal_error_exit(signal_number);
}

}  // namespace

// ---- public interface --------------------------------------------------------

int open_error_log(const char* program_name, const char* file_name) {
    if (file_name == nullptr) {
        open_error_log_stream(program_name, nullptr);
        g_missing = 0;  // no file was asked for, so nothing is lost
        return 1;
    }
    // "e" (close-on-exec): child programs must not inherit the log.
    FILE* stream = std::fopen(file_name, "ae");
    // A file that was asked for but could not be opened leaves no log and makes later entries
    // count as lost (g_missing set below); the result is 0.
    if (stream == nullptr) {
        open_error_log_stream(program_name, nullptr);
        return 0;
    }
    return open_error_log_stream(program_name, stream);
}

int open_error_log_stream(const char* program_name, FILE* stream) {
    g_open_time = now();
    // Names longer than 99 bytes are cut to fit g_program.
    std::snprintf(g_program, sizeof g_program, "%s",
                  program_name != nullptr ? program_name : "Unknown");
    // The previous stream is closed, with its closing entry, before the new one replaces it.
    if (g_log != nullptr) close_error_log();
    // Set after the close, which clears it.
    g_missing = stream == nullptr ? 1 : 0;
    if (stream != nullptr) {
        g_log = stream;
        g_failed = 0;
        // The signal path writes to this descriptor directly, bypassing the FILE buffer, which
        // flush_log empties after every entry.
        g_log_fd = fileno(g_log);
        remember_utc_offset(g_open_time);
    }
    // Goes to the new log at level 3; with no stream although a file was asked for, it counts as
    // lost.
    error_log_printf(3, "(Re)opening error log ... ");
    return 1;
}

void close_error_log() {
    // Written before the stream is closed, so it lands in the log being closed.
    error_log_printf(3, "Closing error log...");
    if (g_log != nullptr) {
        // Cleared first so a signal arriving during fclose does not write to a descriptor being
        // closed.
        g_log_fd = -1;
        // fprintf results are not checked, so earlier write errors are picked up here from the
        // stream's error flag.
        if (std::ferror(g_log) != 0) g_failed = 1;
        if (std::fclose(g_log) != 0) g_failed = 1;
        g_log = nullptr;
    }
    g_missing = 0;
}

namespace {

// Whether an entry of this level goes to the file; one that should but
// cannot is counted lost.
bool log_takes(int level) {
    // Entries above the verbosity are filtered, not lost, so they never touch g_lost.
    if (level > g_verbosity) return false;
    if (g_log == nullptr) {
        if (g_missing) ++g_lost;
        return false;
    }
    return true;
}

void flush_log() {
    // Each entry is flushed at once so it reaches the file before any crash, ahead of anything
    // fatal_error_exit writes to the same descriptor.
    if (std::fflush(g_log) != 0) {
        g_failed = 1;
        ++g_lost;
    }
}

}  // namespace

void error_log_printf(int level, const char* format, ...) {
    // The checks run before expansion so a dropped entry costs no formatting; error_log_message
    // repeats them with the same result.
    if (g_verbosity == 0 || format == nullptr || !log_takes(level)) return;
    va_list ap;
    va_start(ap, format);
    std::string text = expand_format(format, ap);
    va_end(ap);
    error_log_message(level, text.c_str());
}

void error_log_message(int level, const char* text) {
    if (!log_takes(level)) return;
    // Levels outside 1-10 that pass the verbosity check write no entry but still flush.
    if (level >= 1 && level <= 10) write_entry(level, text);
    flush_log();
    // Echo only follows an entry that went to the log; with no log open nothing is echoed.
    if (g_echo) error_log_echo(level, text);
}

void error_log_echo(int level, const char* text) {
    // Checks the verbosity itself so it can be called directly; above level 3 it only flushes
    // standard output.
    if (level > g_verbosity) return;
    if (level >= 1 && level <= 3) std::printf("--> %s\n", text != nullptr ? text : "(null)");
    std::fflush(stdout);
}

void error_log_line(int level, const char* text) {
    if (!log_takes(level)) return;
    std::fprintf(g_log, "--> %s\n", text != nullptr ? text : "(null)");
    flush_log();
}

void error_log_printf_bare(int level, const char* format, ...) {
    if (format == nullptr || !log_takes(level)) return;
    va_list ap;
    va_start(ap, format);
    std::string text = expand_format(format, ap);
    va_end(ap);
    std::fprintf(g_log, "%s\n", text.c_str());
    flush_log();
}

int error_log_failed() {
    return g_failed;
}

long error_log_lost_count() {
    return g_lost;
}

void set_error_log_level(int level) {
    g_verbosity = level;
}
int get_error_log_level() {
    return g_verbosity;
}
void set_error_log_echo(int flag) {
    g_echo = flag;
}
int get_error_log_echo() {
    return g_echo;
}

void set_error_log_clock(ErrorLogClock clock) {
    g_clock = clock;
}

void program_error_handler(int /*signal_number*/) {
    end_run_for_fatal_error();
    // 7 is passed three times for %c, giving the same text as kApology's first line.
    error_log_printf(1, "\n\n%c%c%cSorry, a program error occurred.\n", 7, 7, 7);
    error_log_printf(1, "  Please take a note of what you were doing,\n");
    error_log_printf(1, "  and contact the ZEB administration. \n\n");
    close_error_log();
    // exit runs atexit handlers and flushes stdio, unlike the _exit of the signal path.
    std::exit(1);
}

void fatal_error_exit(int /*signal_number*/) {
    // The program it waits for, its temporaries and its scratch folder go
    // first: an apology is no reason to leave them.
    end_run_for_fatal_error();
    // Read once, so every write below goes to the same descriptor.
    int fd = g_log_fd;
    // Nothing is written at verbosity 0 or when no log file is open, as with the level-1 filter of
    // error_log_printf.
    if (fd >= 0 && g_verbosity >= 1) {
        for (const char* message : kApology) {
            SafeBuffer entry;
            entry.Put("Error message from ");
            entry.Put(g_program);
            entry.Put(" on ");
            // Uses now(), so a clock set by set_error_log_clock also stamps these entries.
            put_time_stamp(entry, now());
            entry.Put("\n--> ");
            entry.Put(message);
            entry.Put('\n');
            write_all(fd, entry.data, entry.used);
            if (g_echo) {
                SafeBuffer echo;
                echo.Put("--> ");
                echo.Put(message);
                echo.Put('\n');
                write_all(STDOUT_FILENO, echo.data, echo.used);
            }
        }
        // The same condition under which close_error_log's level-3 entry would appear.
        if (g_verbosity >= 3) {
            SafeBuffer entry;
            entry.Put("Message from ");
            entry.Put(g_program);
            entry.Put(" on ");
            put_time_stamp(entry, now());
            entry.Put("\n--> Closing error log...\n");
            write_all(fd, entry.data, entry.used);
        }
    }
    // _exit skips atexit handlers and stdio buffers, whose state cannot be relied on inside a
    // signal handler.
    _exit(1);
}

int install_program_error_handler(int force) {
#if defined(VALIDATION_SANITIZED)
    if (!force) return 0;
#else
    (void)force;
#endif
    // Gives the handler an offset even when no log has been opened yet.
    remember_utc_offset(now());

    // A handler for a stack overflow needs a stack of its own, deep enough
    // for the clean-up's walk through the scratch folder.
    static char alternate_stack[256 * 1024];
    stack_t ss{};
    ss.ss_sp = alternate_stack;
    ss.ss_size = sizeof alternate_stack;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);

    struct sigaction action {};
    action.sa_handler = fatal_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on delivery, so a second crash inside the clean-up
    // ends the process instead of re-entering the handler.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    int ok = 1;
    // ok drops to 0 if any signal fails, but the others stay installed.
    for (int sig : {SIGSEGV, SIGABRT, SIGTRAP, SIGBUS, SIGFPE, SIGILL, SIGSYS})
        if (sigaction(sig, &action, nullptr) != 0) ok = 0;
    return ok;
}
