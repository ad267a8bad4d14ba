/* What both GIMP plug-ins register: the procedures' names and how GIMP knows a
 * GRP file. */
#ifndef TESMORA_GIMP_GRP_NAMES_H
#define TESMORA_GIMP_GRP_NAMES_H

#define GRP_LOAD_PROC "file-grp-load"
#define GRP_EXPORT_PROC "file-grp-save"
#define GRP_PLUG_IN_BINARY "file-grp"
#define GRP_MIME_TYPE "image/x-grp"
#define GRP_EXTENSIONS "grp"
/* "SZDD" at 0 and the stream's first literals "GRP" at 15, both: GIMP joins a
 * check to the next one only when its offset carries "&"; without it either
 * would do, and every SZDD file would come to the loader. */
#define GRP_MAGICS "0&,string,SZDD,15,string,GRP"

#endif /* TESMORA_GIMP_GRP_NAMES_H */
