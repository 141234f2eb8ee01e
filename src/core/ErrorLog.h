// The process-wide error log and the fatal-error exit.
//
// Levels: 1 error, 2 warning, 3 message, 4-10 debug. Only levels up to the
// verbosity (2 unless changed) reach the file. Each entry is a header line
// naming the level, the program and the time, then "--> " and the text.
#pragma once

#include <cstdio>
#include <ctime>

// Opens (appending) the log file; a null program name shows as "Unknown".
// A log already open is closed first. 0 when the file cannot be opened.
int open_error_log(const char* program_name, const char* file_name);
// The same with a stream opened by the caller (appending, close-on-exec),
// which the log takes over; null leaves no log open.
int open_error_log_stream(const char* program_name, FILE* stream);
void close_error_log();
// 1 once a write, flush or close of the log file has failed.
int error_log_failed();
// How many entries did not reach the file since the process started: a
// write that failed, or a log asked for that could not be opened. A caller
// compares two readings to learn whether its own entries were lost.
long error_log_lost_count();

// printf-style entry. Besides %c, %d, %f and %s (a null %s shows "(null)"),
// ordinary printf conversions with flags, widths and length modifiers work.
void error_log_printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// One entry with the given text (null shows "(null)").
void error_log_message(int level, const char* text);
// "--> text" to standard output for levels 1-3.
void error_log_echo(int level, const char* text);
// Only the "--> text" line, no header.
void error_log_line(int level, const char* text);
// The expanded text and a newline, no header and no "--> ".
void error_log_printf_bare(int level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void set_error_log_level(int level);
int get_error_log_level();
void set_error_log_echo(int flag);
int get_error_log_echo();

// Clock used for time stamps and debug timings; null restores time().
// Lets tests fix the time.
using ErrorLogClock = time_t (*)();
void set_error_log_clock(ErrorLogClock clock);

// The fatal-error exit for direct calls from ordinary code: ends the program
// the run waits for and removes the run's temporaries and scratch folder
// (RunSignals.h), logs the three apology entries at level 1, closes the log
// and exits with status 1.
[[noreturn]] void program_error_handler(int signal_number);

// The same clean-up and apology written only with async-signal-safe calls
// (preformatted text, write(2)), then _exit(1). Used as the signal handler
// and when memory runs out, where stdio and the heap cannot be trusted.
[[noreturn]] void fatal_error_exit(int signal_number);

// Routes SIGSEGV, SIGABRT and SIGTRAP, and the other signals of a crash
// (SIGBUS, SIGFPE, SIGILL, SIGSYS), to fatal_error_exit (on an alternate
// stack, so a stack overflow is caught too). Skipped in sanitizer builds,
// whose own handlers report more, unless force is set. 1 when installed.
int install_program_error_handler(int force = 0);
