#include "driver/BaseDoorlockUnit.h"

TBaseDoorlock* DoorlockDriver = nullptr;
