/*
 * Checks that ProgramNameIndex, the one-entry rule entryIsRunning and a plain reference matcher
 * reach the same verdicts. They are compared first on a table of edge cases, then on thousands of
 * random item and process lists built from a few code units chosen so that names overlap. A last
 * test runs flagItems over server entries and checks the entries' and local items' flags together.
 */
#include "environment/EnvironmentRules.h"
#include "environment/MonitorItems.h"
#include "environment/ProgramNameIndex.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace velmora::environment;

namespace {

// The process match rule written the obvious way, on standard strings: every process name
// against every text of every item.
QList<bool> obviousRunningItems(const QList<MonitorItem>& items, const QStringList& processNames)
{
    // std::u16string compares UTF-16 code units as QString does, so a lone surrogate is matched
    // like any other unit.
    auto contains = [](const std::u16string& haystack, const std::u16string& needle) {
        return haystack.find(needle) != std::u16string::npos;
    };
    QList<bool> running;
    for (const MonitorItem& item : items) {
        std::vector<std::u16string> texts;
        // Empty names and parts are left out, so an empty text never matches.
        if (!item.name.isEmpty())
            texts.push_back(item.name.toStdU16String());
        for (const QString& part : item.programName.split(QLatin1Char(';'))) {
            if (!part.isEmpty())
                texts.push_back(part.toStdU16String());
        }
        bool found = false;
        for (const QString& processName : processNames) {
            const std::u16string process = processName.toStdU16String();
            for (const std::u16string& text : texts)
                found = found || (!process.empty() && (contains(process, text) || contains(text, process)));
        }
        running.append(found);
    }
    return running;
}

// Random texts from a few units, so that names often contain one another: ASCII in both cases,
// a Chinese character, and the two halves of a character outside the basic plane, apart as well.
QString randomText(std::mt19937& random, int maxLength)
{
    static const char16_t units[] = {u'a', u'b', u'A', u'-', u'远', 0xD83D, 0xDE00};
    // Length 0 is allowed, so empty names, parts and process names are generated too.
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<size_t> unit(0, std::size(units) - 1);
    QString text;
    for (int i = length(random); i > 0; --i)
        text.append(QChar(units[unit(random)]));
    return text;
}

}  // namespace

TEST(ProgramNameIndex, AgreesWithTheRuleOnATableOfNames)
{
    struct Case {
        const char* what;
        MonitorItem item;
        QStringList processes;
        bool running;
    };
    const QStringList desktop{"systemd", "bash", "Xorg", "pipewire", "gnome-shell"};
    const Case cases[] = {
        {"same name", {"TeamViewer", ""}, {"bash", "TeamViewer"}, true},
        {"process contains name", {"TeamViewer", ""}, {"TeamViewer_Service"}, true},
        {"name contains process", {"QQMusic", ""}, {"QQ"}, true},
        {"programName part contained", {"", "向日葵;;ToDesk"}, {"ToDesk_Service"}, true},
        {"process contained in a part", {"", "向日葵;;ToDesk"}, {"日葵"}, true},
        {"the empty part matches nothing", {"", "向日葵;;ToDesk"}, desktop, false},
        {"only separators", {"", ";;;"}, desktop, false},
        {"case matters", {"WeChat", "WeChatAppEx"}, {"wechat", "WECHATAPPEX"}, false},
        {"nameless process", {"WeChat", ""}, {""}, false},
        {"no process", {"WeChat", ""}, {}, false},
        {"a character outside the basic plane", {"😀", ""}, {"smile😀"}, true},
        {"half of such a character, as the rule compares units", {"", QString(QChar(0xD83D))}, {"😀"}, true},
        {"overlapping names", {"", "abcd;bcd;cd"}, {"zabcdz"}, true},
        {"nothing overlaps enough", {"abcd", "bcx"}, {"bd", "xb", "abx"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<MonitorItem> items{c.item};
        // All three matchers must agree on each case.
        EXPECT_EQ(ProgramNameIndex(items).runningItems(c.processes), QList<bool>{c.running});
        EXPECT_EQ(entryIsRunning(c.processes, c.item.name, c.item.programName), c.running);
        EXPECT_EQ(obviousRunningItems(items, c.processes), QList<bool>{c.running});
    }
}

TEST(ProgramNameIndex, AgreesWithTheObviousMatchingOnGeneratedLists)
{
    // A fixed seed makes every round reproducible.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> itemCount(0, 12);
    std::uniform_int_distribution<int> processCount(0, 25);
    std::uniform_int_distribution<int> partCount(0, 3);
    for (int round = 0; round < 3000; ++round) {
        QList<MonitorItem> items;
        for (int i = itemCount(random); i > 0; --i) {
            QStringList parts;
            for (int p = partCount(random); p > 0; --p)
                parts << randomText(random, 4);
            items.append({randomText(random, 5), parts.join(QLatin1Char(';'))});
        }
        QStringList processes;
        for (int i = processCount(random); i > 0; --i)
            processes << randomText(random, 7);
        // Every third round lists a process twice, which must change no verdict.
        if (round % 3 == 0 && !processes.isEmpty())
            processes << processes.front();  // the same program twice

        const QList<bool> expected = obviousRunningItems(items, processes);
        // ASSERT stops at the first round that differs and names it.
        ASSERT_EQ(ProgramNameIndex(items).runningItems(processes), expected) << "round " << round;
        for (qsizetype i = 0; i < items.size(); ++i)
            ASSERT_EQ(entryIsRunning(processes, items[i].name, items[i].programName), expected[i]) << "round " << round;
    }
}

// Four entries and four local items give eight flags.
TEST(ProgramNameIndex, PassFlagsEntriesAndLocalItemsAsBefore)
{
    QJsonArray entries;
    // The trailing ';' leaves an empty part, which matches nothing. The Music process, contained
    // in QQMusic, is what flags QQ.
    entries.append(QJsonObject{{"name", "QQ"}, {"programName", "QQMusic;"}});
    entries.append(QJsonObject{{"name", "WeChat"}});
    entries.append(QJsonObject{{"name", "虚拟机"}});  // a server entry named like a local item is that item
    entries.append(QJsonObject{{"name", "ToDesk"}});
    const QList<MonitorItem> items = monitorItems(entries);
    ProbeSnapshot probes;
    // A process runs under exactly the third entry's name, yet that entry stays unflagged, since
    // it is judged as the local item and not by process names. ToDesk_Service flags ToDesk.
    probes.processNames = {"bash", "Music", "ToDesk_Service", "虚拟机"};
    probes.freeBytes = 0;
    // QQ, ToDesk and the storage item are flagged, the last because of zero free bytes with a
    // non-empty process list.
    EXPECT_EQ(flagItems(items, probes), (QList<bool>{true, false, false, true, false, false, true, false}));
}
