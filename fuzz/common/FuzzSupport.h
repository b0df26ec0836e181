#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace velmora::fuzz {

// Starts the one application of the run (offscreen, standard output silenced so console lines do
// not slow the run down), with a private runtime and configuration folder and a gateway transport
// that drops every request: nothing a target does reaches the network or the user's files.
void startApplication();

// Points the session store at a path that cannot exist, for targets whose subject is not the store:
// its writes (each one synced to disk) then fail at once instead of taking most of the run.
void storeNowhere();

// The folder the run may write to; removed when the process ends.
QString scratchFolder();

// The input as bytes without a copy; valid while the input is.
QByteArray bytesOf(const uint8_t* data, size_t size);

// Ends the run as a finding: libFuzzer keeps the input that got here.
[[noreturn]] void fail(const char* what, const QString& detail = {});

}  // namespace velmora::fuzz

// A property every input must keep.
#define FUZZ_CHECK(condition, detail)                                                                                 \
    do {                                                                                                              \
        if (!(condition))                                                                                             \
            ::velmora::fuzz::fail(#condition, (detail));                                                              \
    } while (false)
