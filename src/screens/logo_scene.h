// The maker's logo shown after start-up and after every results or ranking screen.
#pragma once
#include <cstdint>

#include "screens/screens_state.h"

namespace vorlank {

void update_logo_scene();

}  // namespace vorlank
