/*
 * Maps library statuses to export results; a status not named becomes kResultUnusable.
 */
#include "host/result.h"

#include "host/dib.h"

int ResultFor(tesmora_status status) {
    switch (status) {
    case TESMORA_OK: return kResultOk;
    case TESMORA_ERR_NO_MEMORY: return kResultNoMemory;
    default: return kResultUnusable;
    }
}
