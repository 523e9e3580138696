// Class-library subset (platform stand-in): the one header the libraries
// include for the class library.
#pragma once

#include "mfc/afxcoll.h"
#include "mfc/afxfile.h"
#include "mfc/afxobj.h"
#include "mfc/afxres.h"
#include "mfc/afxstr.h"
#include "mfc/afxtypes.h"
