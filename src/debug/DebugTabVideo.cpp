#include <vorn/debug/DebugTabVideo.h>

DebugTab_Video::DebugTab_Video()
{
    name = "Video";
}
