#ifndef IMAGEDATAFIXTURE_H
#define IMAGEDATAFIXTURE_H

#include <memory>

#include "FakeFilterModule.h"
#include "FakeHost.h"
#include "MyImageData.h"
#include "TestPlanes.h"

// Image data set up over test planes, with a fake window and a fake filter module.
struct ImageDataFixture {
    ImageDataFixture(int width, int height, int views = 1);
    ~ImageDataFixture();

    TestPlanes planes;
    FakeHost host;
    FakeFilterModule module;
    std::unique_ptr<MyImageData> data;
};

#endif
