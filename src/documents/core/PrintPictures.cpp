#include "documents/core/PrintPictures.h"

#include "documents/core/RtfUnits.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <cmath>

namespace {

// Sets Qt's allocation limit of image reading for the lifetime of the guard.
class AllocationLimit
{
public:
    explicit AllocationLimit(int mb)
        : m_saved(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mb);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_saved); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int m_saved;
};

QString Refusal(const QSize &pixels)
{
    if (pixels.isValid())
        return QStringLiteral("Une image du compte-rendu (%1 × %2 pixels) ne peut pas être imprimée : elle est trop grande ou "
                              "illisible. Réduisez-la ou retirez-la, puis imprimez à nouveau.")
            .arg(pixels.width())
            .arg(pixels.height());
    return QStringLiteral("Une image du compte-rendu ne peut pas être imprimée : elle est illisible. Retirez-la, puis imprimez à nouveau.");
}

} // namespace

namespace PrintPictures {

QString Prepare(QTextDocument *copy)
{
    if (!copy)
        return {};
    // The largest place each picture takes on the paper, in layout units (0: its own size).
    QHash<QString, QSizeF> places;
    for (QTextBlock b = copy->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QTextImageFormat image = f.toImageFormat();
            QSizeF &place = places[image.name()];
            place = place.expandedTo(QSizeF(image.width() > 0 ? image.width() : 0, image.height() > 0 ? image.height() : 0));
        }
    }
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        const QUrl url(it.key());
        const QVariant data = copy->resource(QTextDocument::ImageResource, url);
        if (data.userType() != QMetaType::QByteArray)
            continue; // decoded already, or no picture of that name (the layout draws nothing there)
        QBuffer buffer;
        buffer.setData(data.toByteArray());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize source = reader.size();
        if (!source.isValid() || source.isEmpty())
            return Refusal(source);
        // The size the paper needs: the place in inches at the print resolution, never more than the picture.
        const QSizeF place = it.value();
        double scale = 1;
        if (place.width() > 0 && place.height() > 0) {
            const double dotsPerUnit = kPrintDpi / RtfUnits::LayoutDpi();
            scale = qMin(1.0, qMax(place.width() * dotsPerUnit / source.width(), place.height() * dotsPerUnit / source.height()));
        }
        const QSize target(qMax(1, int(std::ceil(source.width() * scale))), qMax(1, int(std::ceil(source.height() * scale))));
        const bool scalesWhileReading = reader.supportsOption(QImageIOHandler::ScaledSize);
        const QSize decoded = scalesWhileReading ? target : source;
        const qint64 decodedBytes = qint64(decoded.width()) * decoded.height() * 8; // up to 16 bits a channel
        if (decodedBytes > kMaxDecodedBytes)
            return Refusal(source);
        if (target != source)
            reader.setScaledSize(target);
        QImage picture;
        {
            // Within our own bound, whatever Qt's default allows.
            const AllocationLimit limit(int(decodedBytes / (1024 * 1024)) + 1);
            picture = reader.read();
        }
        if (picture.isNull())
            return Refusal(source);
        if (picture.size() != target)
            picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The picture keeps its own size for the layout: fewer pixels, each standing for more.
        picture.setDevicePixelRatio(double(source.width()) / picture.width());
        copy->addResource(QTextDocument::ImageResource, url, picture);
    }
    return {};
}

} // namespace PrintPictures
