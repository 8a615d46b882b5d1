#include "parameters/comment_parts.h"

namespace tavi {

CommentParts& sessionCommentParts(Workspace& ws) { return ws.Comments; }

}  // namespace tavi
