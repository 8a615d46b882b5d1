#include "parameters/comment_parts.h"

namespace tavi {

CommentParts& sessionCommentParts(Workspace&) {
  // The program runs one workspace per process; the parts live as long as it does.
  static CommentParts parts;
  return parts;
}

}  // namespace tavi
