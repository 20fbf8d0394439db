// Built against the FIAS front end's include path only: the front ends are peers, so the XML
// front end's header must not be there.
#include "frontends/fias/FiasKeys.h"
#include "frontends/xml/DoorlockXml.h"
