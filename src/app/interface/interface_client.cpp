#include "interface/interface_client.h"
