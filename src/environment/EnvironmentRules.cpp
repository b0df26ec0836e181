/*
 * Holds the pure rules of the environment check: which names are local items, where free space is
 * measured, when a process matches a forbidden entry, when signals point to a virtual machine, and
 * when a display is extra. None of these rules probe the machine; they judge values the probes
 * have already read.
 */
#include "environment/EnvironmentRules.h"

#include <QStandardPaths>

#include <algorithm>

namespace velmora::environment {

namespace {

const QStringList& virtualMachineKeywords()
{
    // Matched as case-sensitive substrings, so "VM" also hits any text containing "VMware", and
    // "hyper" matches only in lower case.
    static const QStringList keywords{
        QStringLiteral("Virtual"), QStringLiteral("VMware"),     QStringLiteral("Parallels"), QStringLiteral("Oracle"),
        QStringLiteral("VirtualBox"), QStringLiteral("VM"), QStringLiteral("hyper"),
    };
    return keywords;
}

}  // namespace

QStringList localItemNames()
{
    return {kExternalDisplayItem, kVirtualMachineItem, kFreeSpaceItem, kClockErrorItem};
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool isFreeSpaceLow(std::optional<quint64> freeBytes)
{
    // An unreadable figure (nullopt) is not low; a reading of 400 MiB is low, and 600 MiB is not.
    return freeBytes.has_value() && *freeBytes < kMinFreeBytes;
}

bool processMatches(const QString& processName, const QString& text)
{
    if (processName.isEmpty() || text.isEmpty())
        return false;
    return processName.contains(text, Qt::CaseSensitive) || text.contains(processName, Qt::CaseSensitive);
}

bool entryIsRunning(const QStringList& processNames, const QString& name, const QString& programName)
{
    // For name "Foo" and programName "foo.bin;;FooHelper", the texts are Foo, foo.bin and
    // FooHelper; the empty part is dropped.
    QStringList texts = programName.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!name.isEmpty())
        texts.prepend(name);
    if (texts.isEmpty())
        return false;
    return std::any_of(processNames.cbegin(), processNames.cend(), [&texts](const QString& processName) {
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&processName](const QString& text) { return processMatches(processName, text); });
    });
}

bool looksLikeVirtualMachine(const platform::VirtualMachineSignals& found)
{
    if (found.hypervisorFlag)
        return true;
    const QStringList& keywords = virtualMachineKeywords();
    return std::any_of(found.vendorTexts.cbegin(), found.vendorTexts.cend(), [&keywords](const QString& text) {
        return std::any_of(keywords.cbegin(), keywords.cend(),
                           [&text](const QString& keyword) { return text.contains(keyword, Qt::CaseSensitive); });
    });
}

bool hasExternalDisplay(const QList<platform::DisplayInfo>& displays)
{
    // Built in or not, the one display a machine shows is its own: a desktop's monitor is no extra.
    return displays.size() > 1;
}

}  // namespace velmora::environment
