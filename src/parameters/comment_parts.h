#pragma once
// The four comment parts of the comment editor. Shared by all arrays and kept from program start
// to exit (never stored in files), so a comment is typed once and only its variable parts change
// for the next array. An array's comment is always the four joined in this order.
#include "core/workspace.h"

namespace tavi {

// The comment parts of the session.
CommentParts& sessionCommentParts(Workspace& ws);

}  // namespace tavi
