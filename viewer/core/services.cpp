/*
 * Returns one shared table, built empty on the first call.
 */
#include "viewer/core/services.h"

namespace orvane {

BuilderServices& builder_services() {
  static BuilderServices s;
  return s;
}

}  // namespace orvane
