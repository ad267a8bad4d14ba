// Reads one GRP picture from a QIODevice through libtesmora: an 8-bit indexed
// QImage with the palette as colour table, or, when the reader asks for a
// scaled size, an RGB888 QImage of that size from the library's scaled
// decode, whose memory follows the size asked, not the picture.
#pragma once

#include <QImageIOHandler>
#include <QSize>

class GrpHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

    // Whether the device's first bytes are a GRP file, without consuming them.
    static bool CanRead(QIODevice* device);

private:
    QSize scaledSize_;
};
