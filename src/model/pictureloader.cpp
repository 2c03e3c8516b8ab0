/*
 * Holds one process-wide loader that SetPictureLoader swaps and LoadPicture calls, turning a
 * missing loader or a std::exception into an empty handle.
 */
#include "model/pictureloader.h"

#include <exception>
#include <utility>

namespace {

PictureLoader& InstalledLoader()
{
    // Built on first use, so calls during static initialisation find it ready.
    static PictureLoader loader;
    return loader;
}

} // namespace

PictureLoader SetPictureLoader(PictureLoader loader)
{
    return std::exchange(InstalledLoader(), std::move(loader));
}

ObjectHandle LoadPicture(const QString& path, PictureKind kind)
{
    const PictureLoader& loader = InstalledLoader();
    if (!loader)
        return {};
    // Exceptions not derived from std::exception still reach the caller.
    try {
        return loader(path, kind);
    } catch (const std::exception&) {
        return {};
    }
}

ObjectHandle MakePictureHandle(std::shared_ptr<PictureObject> picture)
{
    return ObjectHandle{std::move(picture)};
}

const PictureObject* PictureObjectOf(const ObjectHandle& handle)
{
    // Every picture handle is made by MakePictureHandle, so the stored pointer is a PictureObject.
    return static_cast<const PictureObject*>(handle.object.get());
}
