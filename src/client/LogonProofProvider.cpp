#include "client/LogonProofProvider.h"
