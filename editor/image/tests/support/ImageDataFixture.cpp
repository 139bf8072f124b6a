#include "ImageDataFixture.h"

ImageDataFixture::ImageDataFixture(int width, int height, int views)
    : planes(width, height), host(width, height, views), data(new MyImageData(&host))
{
    data->setup(planes.plane(0), planes.plane(1), planes.plane(2), planes.stride(), 33, width, height,
                &host.viewImages[0]);
    data->setFilterModule(&module);
}

// The image data goes first: it may still hand its records to the module.
ImageDataFixture::~ImageDataFixture()
{
    data.reset();
}
