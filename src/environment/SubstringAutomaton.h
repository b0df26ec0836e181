#pragma once

#include <QList>
#include <QStringView>

#include <array>
#include <vector>

namespace velmora::environment {

// A set of texts (the patterns) searched for inside other texts all at once: one scan of a text
// finds every pattern it contains, however many patterns there are. Built as a trie with failure
// links over UTF-16 code units, so the answers are exactly those of QString::contains.
class SubstringAutomaton {
public:
    // Empty patterns are left out: they would be found everywhere.
    explicit SubstringAutomaton(const QList<QStringView>& patterns);

    // Sets found[index] for every pattern found in text. A pattern already set is taken as reported
    // with all the shorter patterns that end where it ends, so repeated finds cost nothing.
    void markContained(QStringView text, std::vector<char>& found) const;
    // Whether text contains any pattern.
    bool containsAny(QStringView text) const;
    // The index of the first pattern equal to the one at index; -1 for an empty pattern.
    qsizetype firstEqual(qsizetype index) const { return m_firstEqual.at(static_cast<size_t>(index)); }

private:
    struct Node {
        qint32 fail = 0;
        qint32 pattern = -1;      // the first pattern that ends here
        qint32 nextEnding = -1;   // the nearest node on the failure chain where a pattern ends
        bool anyEnding = false;   // a pattern ends here or on the failure chain
        qint32 firstEdge = 0;
        qint32 edgeCount = 0;
    };
    struct Edge {
        char16_t unit;
        qint32 target;
    };

    qint32 child(qint32 node, char16_t unit) const;
    qint32 step(qint32 node, char16_t unit) const;

    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;                 // each node's edges together, sorted by unit
    std::array<qint32, 128> m_rootAscii{};     // the root's edges for ASCII, the most frequent units
    std::vector<qsizetype> m_firstEqual;
};

}  // namespace velmora::environment
