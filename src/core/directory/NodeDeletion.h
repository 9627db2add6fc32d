#pragma once

// Deleting a node, as both front ends do it: what goes along with it and the questions asked
// first, counted from the store (never from what a view happens to show).

#include "core/common/Result.h"
#include "core/store/NodeRow.h"

#include <QString>

#include <optional>

class DirectoryStore;

struct DeletePlan
{
    NodeRow node;
    SubtreeCount below; // what goes along: blocks, indoor phones, cards

    // Blocks or indoor phones lie below the node.
    bool hasNodesBelow() const { return below.blocks + below.indoorPhones > 0; }
    // The first question: " Are you sure want to delete it?", with what goes along when no
    // node lies below (the cards of an indoor phone).
    QString question() const;
    // A node with nodes below: a block asks again, naming what goes along; a community is
    // refused until its blocks are deleted (" Please delete the sub-nodes or sub-equipment
    // first!"). Nothing for a node without nodes below.
    std::optional<QString> secondQuestion() const;
    std::optional<QString> refusal() const;
};

// The node with this Id and what lies below it; an Error when there is no such node.
Result<DeletePlan> planDelete(const DirectoryStore &store, const QString &id);
