// The control is there for every program that links seriport_comm; the build links this
// library whole so the linker cannot drop this unreferenced initializer.
#include "platform/comm/CommControl.h"

namespace {

const bool registered = (comm::RegisterCommControl(), true);

}  // namespace
