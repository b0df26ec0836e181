#pragma once

#include "environment/MonitorItems.h"
#include "environment/SubstringAutomaton.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace velmora::environment {

// The program names of a pass's items (each item's name and the non-empty parts of its
// programName), indexed once so that the pass reads every process name once, not once per item.
// Gives the same answers as entryIsRunning for every item.
class ProgramNameIndex {
public:
    explicit ProgramNameIndex(QList<MonitorItem> items);

    // One flag per item: whether some process name matches it by the process match rule.
    QList<bool> runningItems(const QStringList& processNames) const;

private:
    // Which program names belong to which items, every distinct name once; the texts point into
    // m_items.
    struct ItemTexts {
        QList<QStringView> texts;
        std::vector<qsizetype> start;  // the items of text t: items[start[t] .. start[t + 1])
        std::vector<qsizetype> items;
    };
    static ItemTexts collectTexts(const QList<MonitorItem>& items);

    QList<MonitorItem> m_items;
    ItemTexts m_texts;
    SubstringAutomaton m_automaton;  // over m_texts.texts
};

}  // namespace velmora::environment
