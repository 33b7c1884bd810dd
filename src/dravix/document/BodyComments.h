// The comments of a document's body: before the tables of a document are parsed, every
// "<!--...-->" comment after its body tag is taken out, so that a table in a comment is neither
// run nor written back; comments in the head, before the body tag, stay. The body tag is found in
// any letter case, the comment markers only as written; an unterminated comment removes
// everything from its start. A document without a body tag has its comments removed from its
// start.
//
// Plain functions on a text; no state. Main thread only (see Object.h), like STRING.
#pragma once

#include "tools/String.h"

namespace DRAVIX {

// Whether StripCommentsAfterBody would change aText: a comment starts at or after the body tag.
bool HasCommentAfterBody(const STRING& aText);

// aText without the comments after its body tag.
STRING StripCommentsAfterBody(const STRING& aText);

}  // namespace DRAVIX
