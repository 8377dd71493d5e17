// Engine log. Lines go to stderr by default; tests install a sink to capture them.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// printf-style formatting of a va_list into a text of any length.
std::string vformat(const char* format, va_list args);

// How much a line matters. Lines below the log's level are dropped: a
// program shows debug lines (file lists, data dumps, traces) only on request.
enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Writes one line (printf-style) at the info level.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one debug line: what a developer traces, not what a player needs.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line under a tag, as the platform debug log does: "tag: text".
void logTag(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

class Log {
public:
    using Sink = std::function<void(const std::string& line)>;
    // Replaces the sink; an empty sink restores stderr.
    static void setSink(Sink sink);
    // Lines below this level are dropped (default: every line).
    static void setLevel(LogLevel level);
    static LogLevel level();
    static bool shows(LogLevel level) { return level >= Log::level(); }
    // "debug", "info", "warning" or "error"; false for another word.
    static bool levelFromName(const std::string& name, LogLevel& out);
    // Helper for tests: captures lines into a vector while alive.
    class Capture {
    public:
        Capture();
        ~Capture();
        const std::vector<std::string>& lines() const { return m_lines; }
        bool contains(const std::string& fragment) const;
        void clear() { m_lines.clear(); }

    private:
        std::vector<std::string> m_lines;
    };
    static void write(const std::string& line, LogLevel level = LogLevel::Info);
};

}  // namespace engine
