/*
 * Finds many patterns in one pass over a text. The constructor first grows a trie whose children
 * are kept as sibling lists. It then copies that trie, breadth first, into flat node and edge
 * arrays, and on the way sets each node's failure link, its nearest ending node and its ending
 * flag. child looks up one edge, and step follows failure links until an edge exists or the root
 * is reached. markContained and containsAny both feed a text through step one UTF-16 unit at a
 * time and read the ending data of each node they reach.
 */
#include "environment/SubstringAutomaton.h"

#include <algorithm>

namespace velmora::environment {

namespace {

// Below this many edges a straight look beats a binary search.
constexpr qint32 kLinearEdgeSearch = 8;
// The root's edges for these first code units sit in a table.
constexpr char16_t kRootTable = 128;

}  // namespace

SubstringAutomaton::SubstringAutomaton(const QList<QStringView>& patterns)
{
    // The trie first, with each node's children as a list of siblings ...
    struct TrieNode {
        qint32 firstChild = -1;
        qint32 nextSibling = -1;
        char16_t unit = 0;
        qint32 pattern = -1;
    };
    // Node 0 is the root. New children are pushed to the front of their sibling list, so sibling
    // order means nothing until the layout below sorts each node's edges by unit.
    std::vector<TrieNode> trie(1);
    m_firstEqual.reserve(static_cast<size_t>(patterns.size()));
    for (qsizetype index = 0; index < patterns.size(); ++index) {
        const QStringView pattern = patterns.at(index);
        // An empty pattern gets no trie node and no ending, so firstEqual reports -1 for it.
        if (pattern.isEmpty()) {
            m_firstEqual.push_back(-1);
            continue;
        }
        qint32 node = 0;
        for (const QChar character : pattern) {
            const char16_t unit = character.unicode();
            qint32 next = trie[node].firstChild;
            while (next >= 0 && trie[next].unit != unit)
                next = trie[next].nextSibling;
            if (next < 0) {
                next = static_cast<qint32>(trie.size());
                const qint32 sibling = trie[node].firstChild;
                trie.push_back({-1, sibling, unit, -1});
                trie[node].firstChild = next;
            }
            node = next;
        }
        // Duplicate patterns share one end node and the lowest index keeps it. For patterns {"ab",
        // "ab"} both entries of m_firstEqual are 0, and only found[0] is ever set.
        if (trie[node].pattern < 0)
            trie[node].pattern = static_cast<qint32>(index);
        m_firstEqual.push_back(trie[node].pattern);
    }

    // ... then laid out breadth first, so that every failure link points to a node already laid out.
    m_nodes.resize(trie.size());
    m_edges.reserve(trie.size() - 1);
    m_rootAscii.fill(-1);
    // order[p] is the trie index of the node laid out at position p. A child's new index is the
    // size of order at the moment it is appended, which is why each edge stores order.size() as
    // its target.
    std::vector<qint32> order{0};
    order.reserve(trie.size());
    for (size_t position = 0; position < order.size(); ++position) {
        const TrieNode& from = trie[static_cast<size_t>(order[position])];
        const qint32 firstEdge = static_cast<qint32>(m_edges.size());
        for (qint32 c = from.firstChild; c >= 0; c = trie[static_cast<size_t>(c)].nextSibling) {
            m_edges.push_back({trie[static_cast<size_t>(c)].unit, static_cast<qint32>(order.size())});
            order.push_back(c);
        }
        // Sorting by unit lets child binary-search nodes with many edges.
        std::sort(m_edges.begin() + firstEdge, m_edges.end(),
                  [](const Edge& a, const Edge& b) { return a.unit < b.unit; });

        Node& node = m_nodes[position];
        node.pattern = from.pattern;
        node.firstEdge = firstEdge;
        node.edgeCount = static_cast<qint32>(m_edges.size()) - firstEdge;
        // The root keeps fail 0. A node's fail was set while its parent was laid out, and it
        // points to a shallower node, so that node's nextEnding and anyEnding are already final.
        // With patterns "he" and "she", the node for "she" fails to "he", which ends a pattern, so
        // "she" gets nextEnding = "he".
        if (position > 0) {
            const Node& fallback = m_nodes[static_cast<size_t>(node.fail)];
            node.nextEnding = fallback.pattern >= 0 ? node.fail : fallback.nextEnding;
            node.anyEnding = node.pattern >= 0 || fallback.anyEnding;
        }
        for (qint32 e = node.firstEdge; e < node.firstEdge + node.edgeCount; ++e) {
            const Edge& edge = m_edges[static_cast<size_t>(e)];
            if (position == 0) {
                if (edge.unit < kRootTable)
                    m_rootAscii[edge.unit] = edge.target;
                continue;  // the root's children fall back to the root
            }
            // Stepping from the parent's failure node with the same unit gives the longest proper
            // suffix that is also a trie path. The nodes it visits are all shallower, so their
            // edges are already laid out.
            m_nodes[static_cast<size_t>(edge.target)].fail = step(node.fail, edge.unit);
        }
    }
}

qint32 SubstringAutomaton::child(qint32 node, char16_t unit) const
{
    // Entries for absent ASCII children stay -1, which reads as "no edge".
    if (node == 0 && unit < kRootTable)
        return m_rootAscii[unit];
    const Node& from = m_nodes[static_cast<size_t>(node)];
    const Edge* begin = m_edges.data() + from.firstEdge;
    const Edge* end = begin + from.edgeCount;
    // Nodes with eight or fewer edges are scanned in order; larger ones use binary search on the
    // sorted units.
    if (from.edgeCount <= kLinearEdgeSearch) {
        for (const Edge* edge = begin; edge != end; ++edge) {
            if (edge->unit == unit)
                return edge->target;
        }
        return -1;
    }
    const Edge* edge = std::lower_bound(begin, end, unit, [](const Edge& e, char16_t u) { return e.unit < u; });
    return edge != end && edge->unit == unit ? edge->target : -1;
}

qint32 SubstringAutomaton::step(qint32 node, char16_t unit) const
{
    for (;;) {
        const qint32 next = child(node, unit);
        if (next >= 0)
            return next;
        // When even the root has no edge for this unit, matching starts over at the root.
        if (node == 0)
            return 0;
        node = m_nodes[static_cast<size_t>(node)].fail;
    }
}

void SubstringAutomaton::markContained(QStringView text, std::vector<char>& found) const
{
    qint32 node = 0;
    for (const QChar character : text) {
        node = step(node, character.unicode());
        const Node& here = m_nodes[static_cast<size_t>(node)];
        if (!here.anyEnding)
            continue;
        // The walk starts at the node itself if a pattern ends there, otherwise at its nearest
        // ending, and then follows nextEnding to shorter and shorter suffixes.
        for (qint32 ending = here.pattern >= 0 ? node : here.nextEnding; ending >= 0;
             ending = m_nodes[static_cast<size_t>(ending)].nextEnding) {
            char& mark = found.at(static_cast<size_t>(m_nodes[static_cast<size_t>(ending)].pattern));
            if (mark)
                break;  // reported before, and so was the rest of the chain
            mark = 1;
        }
    }
}

bool SubstringAutomaton::containsAny(QStringView text) const
{
    qint32 node = 0;
    for (const QChar character : text) {
        node = step(node, character.unicode());
        // anyEnding means some pattern ends at this position, so the first such node is enough to
        // answer.
        if (m_nodes[static_cast<size_t>(node)].anyEnding)
            return true;
    }
    return false;
}

}  // namespace velmora::environment
