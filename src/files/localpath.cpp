#include "files/localpath.h"

#include <QDir>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace localpath {

namespace {

constexpr char16_t FirstRaw = 0xDC80;
constexpr char16_t LastRaw = 0xDCFF;
const QString StoredMark = QStringLiteral("bytes:");

// UTF-8 to text, a byte-order mark kept as the character it is: it is part of the name.
QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// A raw byte at i: a low surrogate of the escaped range that follows no high surrogate.
bool rawAt(const QString &text, qsizetype i)
{
    const char16_t unit = text.at(i).unicode();
    return unit >= FirstRaw && unit <= LastRaw && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i], 0 when there is none.
int validSequence(QByteArrayView bytes, qsizetype i)
{
    const auto byte = [&](qsizetype at) { return uchar(bytes.at(at)); };
    const uchar lead = byte(i);
    int length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return overlong || surrogate || point > 0x10FFFF ? 0 : length;
}

} // namespace

QString fromNative(QByteArrayView bytes)
{
    QString text = decodeUtf8(bytes);
    if (text.toUtf8() == bytes)
        return text;
    text.clear();
    text.reserve(bytes.size());
    qsizetype run = 0; // where the valid bytes not yet added begin
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (uchar(bytes.at(i)) < 0x80) {
            ++i;
            continue;
        }
        if (const int length = validSequence(bytes, i)) {
            i += length;
            continue;
        }
        text += decodeUtf8(bytes.sliced(run, i - run));
        text += QChar(char16_t(0xDC00 + uchar(bytes.at(i))));
        run = ++i;
    }
    text += decodeUtf8(bytes.sliced(run));
    return text;
}

QByteArray toNative(const QString &path)
{
    if (!keepsRawBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!rawAt(path, i))
            continue;
        bytes += QStringView(path).sliced(run, i - run).toUtf8();
        bytes += char(path.at(i).unicode() - 0xDC00);
        run = i + 1;
    }
    bytes += QStringView(path).sliced(run).toUtf8();
    return bytes;
}

bool keepsRawBytes(const QString &path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (rawAt(path, i))
            return true;
    return false;
}

QString shown(const QString &path)
{
    if (!keepsRawBytes(path))
        return path;
    QString text = path;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (rawAt(path, i))
            text[i] = QChar::ReplacementCharacter;
    return text;
}

QString toStored(const QString &path)
{
    if (!keepsRawBytes(path))
        return path;
    return StoredMark + QString::fromLatin1(toNative(path).toPercentEncoding("/"));
}

QString fromStored(const QString &stored)
{
    if (!stored.startsWith(StoredMark))
        return stored;
    return fromNative(QByteArray::fromPercentEncoding(stored.mid(StoredMark.size()).toLatin1()));
}

QString absolute(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/'))
        return QDir::cleanPath(path);
    QByteArray folder(4096, '\0');
    while (!::getcwd(folder.data(), size_t(folder.size()))) {
        // A working folder that was deleted has no name: the path stays relative, as Qt's do.
        if (errno != ERANGE)
            return QDir::cleanPath(path);
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qsizetype(qstrlen(folder.constData())));
    return QDir::cleanPath(fromNative(folder) + u'/' + path);
}

QStringList arguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(fromNative(argv[i]));
    return list;
}

bool openForReading(QFile &file, const QString &path, QString *error)
{
    if (!keepsRawBytes(path)) {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    // Not blocking: a pipe of that name must not hang the reader.
    const int fd = ::open(toNative(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

QString fromLocalUrl(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    // QUrl keeps bytes that are not UTF-8 percent-encoded; toLocalFile() would replace them.
    // A file on another host keeps Qt's own form, its host among it.
    const QString path = url.path(QUrl::FullyEncoded);
    const QString host = url.host();
    if (path.isEmpty() || !(host.isEmpty() || host == QLatin1String("localhost")))
        return url.toLocalFile();
    return fromNative(QByteArray::fromPercentEncoding(path.toLatin1()));
}

bool exists(const QString &path)
{
    const QByteArray native = toNative(path);
    struct stat st {};
    return !path.isEmpty() && !native.contains('\0') && ::stat(native.constData(), &st) == 0;
}

} // namespace localpath
