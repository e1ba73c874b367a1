#include <vorn/debug/DebugTabVideo.h>

namespace vorn {

DebugTab_Video::DebugTab_Video()
{
    name = "Video";
}

} // namespace vorn
