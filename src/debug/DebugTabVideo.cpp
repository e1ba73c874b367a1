/*
 * Passes the name "Video" to the base constructor, nothing more.
 */
#include <vorn/debug/DebugTabVideo.h>

namespace vorn {

DebugTab_Video::DebugTab_Video() : DebugTab("Video") {}

} // namespace vorn
