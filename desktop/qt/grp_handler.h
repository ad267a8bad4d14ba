// Reads one GRP picture from a QIODevice into an 8-bit indexed QImage with
// the palette as colour table, through libtesmora.
#pragma once

#include <QImageIOHandler>

class GrpHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    bool supportsOption(ImageOption option) const override;

    // Whether the device's first bytes are a GRP file, without consuming them.
    static bool CanRead(QIODevice* device);
};
