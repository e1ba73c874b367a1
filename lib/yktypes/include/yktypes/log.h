#pragma once
// The one logging facility. Every library writes under its own tag (its name in lower case) with a
// level. Each accepted message goes to standard output (coloured by level when it is a terminal), to
// the log file when one is set, and to an optional callback.
//
// The log file is not written directly: each line is appended to a numbered segment file in the folder
// "<log file>.ylog" beside it (a new segment starts once the current one is above 131,072 bytes), and
// finalize joins the segments into the log file at shutdown.
//
// The log is safe to call from any thread and never throws: a failed segment write is reported once on
// the console under the tag "FATAL", and file output stops until the next setFilename.

#include "yktypes/ystr.h"

#include <functional>

namespace yktypes {

class Log {
public:
    enum Level { DEBUG = 1, WARNING = 2, ERROR = 3, INFO = 4 };

    // Called with (tag, message) for every accepted message while the log's lock is held: it must not log.
    using Callback = std::function<void(const ystr& tag, const ystr& message)>;

    // Level DEBUG messages are dropped unless this is switched on (it is off at start).
    static void setDebugEnabled(bool enabled);
    static bool isDebugEnabled();

    // False when the message is dropped (level DEBUG while debug is off) or nothing was written because
    // the log's lock could not be taken (a callback that logs); true when it was written. Any other
    // level than the four is written like INFO.
    static bool write(const ystr& tag, const ystr& message, int level);
    static bool error(const ystr& tag, const ystr& message);
    static bool warn(const ystr& tag, const ystr& message);
    static bool debug(const ystr& tag, const ystr& message);
    static bool writef(const ystr& tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    static bool errorf(const ystr& tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    static bool warnf(const ystr& tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    static bool debugf(const ystr& tag, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Sets the log file (normalized), starts a fresh segment folder and creates or empties the file.
    static void setFilename(const ystr& path);
    // Joins the segments into the log file and deletes the segment folder.
    static void finalize();
    static ystr getFilename();
    static int getSegmentIndex();
    // "<log file>.ylog/<n>.<extension>".
    static ystr getSegmentFilename(int n);
    // The segment the next line goes to; creates the folder when missing and moves on to a new, empty
    // segment when the current one is above the size limit. Call with the log file set.
    static ystr getCurrentSegmentFilename();

    // One log line to the console only: neither the log file nor the log's lock is touched.
    static void writeToConsole(const ystr& tag, const ystr& message, int level);
    static void setConsoleColor(int level);

    // Null removes the callback. A callback may call this to remove or replace itself; the change
    // takes effect when it returns.
    static void setCallback(Callback callback);
};

} // namespace yktypes
