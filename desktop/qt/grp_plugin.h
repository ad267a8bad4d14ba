// The Qt image-format plugin: QImageReader asks it about "grp" files and
// devices whose bytes are GRP pictures.
#pragma once

#include <QImageIOPlugin>

class GrpPlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "grp.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
