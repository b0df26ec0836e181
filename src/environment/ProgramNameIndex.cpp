/*
 * Finds, for a whole item list at once, which items have a running program. The constructor
 * deduplicates every name and ";" part into one text list with a text-to-items table, then builds
 * an automaton over those texts. runningItems matches the texts against the process names in both
 * directions, then maps each matched text back to every item that uses it.
 */
#include "environment/ProgramNameIndex.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <utility>

namespace velmora::environment {

// The collected texts are views into the stored items' strings, so they stay valid only while
// m_items holds those strings.
ProgramNameIndex::ProgramNameIndex(QList<MonitorItem> items)
    : m_items(std::move(items)), m_texts(collectTexts(m_items)), m_automaton(m_texts.texts)
{
}

ProgramNameIndex::ItemTexts ProgramNameIndex::collectTexts(const QList<MonitorItem>& items)
{
    ItemTexts collected;
    QHash<QStringView, qsizetype> ids;
    std::vector<std::pair<qsizetype, qsizetype>> textOfItem;
    auto add = [&](QStringView text, qsizetype item) {
        auto found = ids.constFind(text);
        if (found == ids.cend()) {
            found = ids.insert(text, collected.texts.size());
            collected.texts.append(text);
        }
        textOfItem.emplace_back(found.value(), item);
    };
    for (qsizetype item = 0; item < items.size(); ++item) {
        const MonitorItem& entry = items.at(item);
        if (!entry.name.isEmpty())
            add(entry.name, item);
        for (const QStringView part : QStringView(entry.programName).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            add(part, item);
    }
    // Sorting groups the pairs by text. For example, A in items 0 and 2 and B in item 1 sort to
    // (0,0),(0,2),(1,1); start becomes [0,2,3] after the partial sum, and items becomes [0,2,1].
    // Text t's items then sit in items[start[t], start[t+1]).
    std::sort(textOfItem.begin(), textOfItem.end());
    collected.start.assign(static_cast<size_t>(collected.texts.size()) + 1, 0);
    collected.items.reserve(textOfItem.size());
    for (const auto& [text, item] : textOfItem) {
        ++collected.start[static_cast<size_t>(text) + 1];
        collected.items.push_back(item);
    }
    std::partial_sum(collected.start.begin(), collected.start.end(), collected.start.begin());
    return collected;
}

QList<bool> ProgramNameIndex::runningItems(const QStringList& processNames) const
{
    QList<bool> running(m_items.size(), false);
    if (m_texts.texts.isEmpty() || processNames.isEmpty())
        return running;

    const QList<QStringView> names(processNames.cbegin(), processNames.cend());
    const SubstringAutomaton nameAutomaton(names);
    std::vector<char> found(static_cast<size_t>(m_texts.texts.size()), 0);
    // A process name that contains a program name; a name seen before adds nothing.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (nameAutomaton.firstEqual(i) == i)
            m_automaton.markContained(names.at(i), found);
    }
    // A program name that contains a whole process name.
    for (qsizetype t = 0; t < m_texts.texts.size(); ++t) {
        char& mark = found[static_cast<size_t>(t)];
        if (!mark && nameAutomaton.containsAny(m_texts.texts.at(t)))
            mark = 1;
    }
    for (size_t t = 0; t < found.size(); ++t) {
        if (!found[t])
            continue;
        for (qsizetype i = m_texts.start[t]; i < m_texts.start[t + 1]; ++i)
            running[m_texts.items[static_cast<size_t>(i)]] = true;
    }
    return running;
}

}  // namespace velmora::environment
