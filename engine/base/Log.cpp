/*
 * Turns printf-style messages into strings and passes each to one process-wide sink, or to stderr
 * while none is set. The logging functions format through vformat and end in Log::write, which
 * drops lines below the threshold. Sink and threshold are shared state without a lock.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace engine {

namespace {
// A function-local static is built on first use, so logging during static initialisation finds a
// constructed sink.
Log::Sink& sink() {
    static Log::Sink s;
    return s;
}

LogLevel& threshold() {
    static LogLevel l = LogLevel::Debug;
    return l;
}

}  // namespace

std::string vformat(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        // The extra byte holds the terminator: "abc" needs 3, gets 4, then is cut back to 3.
        text.resize(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(&text[0], text.size(), format, args);
        text.resize(static_cast<std::size_t>(needed));
    }
    return text;
}

void Log::setSink(Sink s) { sink() = std::move(s); }

void Log::setLevel(LogLevel level) { threshold() = level; }
LogLevel Log::level() { return threshold(); }

bool Log::levelFromName(const std::string& name, LogLevel& out) {
    static const std::pair<const char*, LogLevel> names[] = {
        {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warning", LogLevel::Warning}, {"error", LogLevel::Error}};
    for (const auto& n : names)
        if (name == n.first) {
            out = n.second;
            return true;
        }
    return false;
}

void Log::write(const std::string& line, LogLevel level) {
    if (!shows(level)) return;
    if (sink()) {
        sink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    Log::write(text);
}

void logDebug(const char* format, ...) {
    // Tested before formatting, so a dropped line costs no string work.
    if (!Log::shows(LogLevel::Debug)) return;
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    Log::write(text, LogLevel::Debug);
}

void logTag(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    Log::write(std::string(tag) + ": " + text);
}

Log::Capture::Capture() {
    // The sink keeps this object's address, so the destructor must remove it before m_lines is
    // gone.
    Log::setSink([this](const std::string& line) { m_lines.push_back(line); });
}

Log::Capture::~Capture() { Log::setSink(nullptr); }

bool Log::Capture::contains(const std::string& fragment) const {
    for (const auto& l : m_lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace engine
