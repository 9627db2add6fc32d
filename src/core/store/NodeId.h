#pragma once

// The hierarchical Id of a node: one group of four digits per level, the parent's Id followed by
// the node's own number. A community has 4 characters, a block 8, an indoor phone 12; the block
// of an indoor phone is the first eight characters of its Id, its community the first four.

#include <QString>

namespace NodeId {

inline constexpr int GroupLength = 4;

// The length of the Id of a node of the kind: 4, 8 or 12; 0 for a kind that does not exist.
int lengthOf(int kind);
// The kind that an Id of this length names; -1 when the length is not 4, 8 or 12.
int kindOf(const QString &id);

// The Id one level up: the block of an indoor phone, the community of a block; empty for a
// community.
QString parentOf(const QString &id);
// The first eight characters: the block of an indoor phone, or a block itself.
QString blockOf(const QString &id);
// The first four characters: the community of any node.
QString communityOf(const QString &id);
// The node's own group, the last four characters.
QString ownGroup(const QString &id);

// A number as it goes into an Id group: filled on the left with "0" to four characters; a
// longer text is kept whole, so that it does not fit.
QString groupOf(const QString &number);
// The Id of the child numbered number below parentId.
QString childOf(const QString &parentId, const QString &number);

// Whether the text is exactly one Id group: four decimal digits.
bool isGroup(const QString &text);
// Whether the Id has the length of its kind and nothing but digits.
bool isWellFormed(const QString &id, int kind);

} // namespace NodeId
