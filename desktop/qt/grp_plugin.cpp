/*
 * Claims reading alone, by format name or, when none is given, by probing the device, and builds
 * the handler for it.
 */
#include "grp_plugin.h"

#include "grp_handler.h"

QImageIOPlugin::Capabilities GrpPlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    // The name settles it before the device is touched, so a null device is fine here.
    if (format == "grp") return CanRead;
    if (!format.isEmpty() || device == nullptr || !device->isOpen()) return {};
    return device->isReadable() && GrpHandler::CanRead(device) ? CanRead : Capabilities();
}

QImageIOHandler* GrpPlugin::create(QIODevice* device, const QByteArray& format) const {
    // Ownership passes to the caller.
    auto* handler = new GrpHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("grp") : format);
    return handler;
}
