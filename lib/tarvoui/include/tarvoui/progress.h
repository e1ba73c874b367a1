#pragma once
// Widgets that show a value between 0 and 1 with images: the progress bar reveals its progress image
// from one edge (and can be dragged), the progress circle reveals it as a growing sector. Both are image
// boxes whose image is the background, with a mask image drawn on top of everything.

#include <tarvoui/imagebox.h>

namespace tarvoui {

class Dataset;
class Image;

// The progress value and the progress and mask images. A widget implements the image operations with
// its image-box part, which also resolves the image names.
class ProgressBase {
public:
    virtual ~ProgressBase();
    virtual Dataset* getDataset() const = 0;
    virtual Image* getImage() const = 0;
    virtual void setImage(Image* image) = 0;
    virtual ystr getImageName() const = 0;
    virtual void setImageByName(const ystr& name) = 0;
    virtual PropertyDescriptions getPropertyDescriptions() const;
    virtual bool trySetImageByName(const ystr& name) = 0;
    // Resolves an image name through the dataset; outside one only "null" resolves (to no image).
    virtual Image* findImage(const ystr& name) const = 0;

    static const PropertyDescriptions& propertyDescriptions();

    // Store the image and its name: its full name, or "null" for no image.
    void setProgressImage(Image* image);
    void setMaskImage(Image* image);
    Image* getProgressImage() const { return progressImage; }
    Image* getMaskImage() const { return maskImage; }
    float getProgress() const { return progress; }
    void setProgress(float value) { progress = value; }

    // The progress image, then the mask image, each when set.
    yarray<Image*> getUsedImages() const;
    // "progress_image", "mask_image" and "progress"; any other name gives "" (false when setting).
    // Setting an image name that the dataset does not know throws.
    ystr getProperty(const ystr& name) const;
    bool setProperty(const ystr& name, const ystr& value);

protected:
    // Held like the image box's image: dropped (name "null") when their dataset unloads.
    ImageHold progressImage{&progressImageName};
    ystr progressImageName;
    ImageHold maskImage{&maskImageName};
    ystr maskImageName;
    float progress = 1.0f;  // kept as set; drawing clamps it

    // The progress clamped to [0, 1].
    float clampedProgress() const;
};

// What both widgets share: the image operations of the progress part answered by the image box, the
// property chain (own names, then the progress names, then the image box) and the used images.
class ProgressImageBox : public ImageBox, public ProgressBase {
public:
    ProgressImageBox(const ystr& name, vtypes::Rectangle rect);

    Dataset* getDataset() const override { return ImageBox::getDataset(); }
    Image* getImage() const override { return ImageBox::getImage(); }
    void setImage(Image* image) override { ImageBox::setImage(image); }
    ystr getImageName() const override { return ImageBox::getImageName(); }
    void setImageByName(const ystr& name) override { ImageBox::setImageByName(name); }
    bool trySetImageByName(const ystr& name) override { return ImageBox::trySetImageByName(name); }
    Image* findImage(const ystr& name) const override { return ImageBox::findImage(name); }

    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    yarray<Image*> getUsedImages() override;

    // The image box's list, then the progress list.
    static const PropertyDescriptions& progressBoxPropertyDescriptions();

protected:
    // Draws the mask image over the draw rectangle when it is set.
    void drawMask(const tarvo::Color& color);
};

class ProgressBar : public ProgressImageBox {
public:
    enum Direction { Right = 0, Left = 1, Down = 2, Up = 3 };

    ProgressBar(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ProgressBar(name, rect); }

    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void update(float timeDelta) override;
    void drawContent() override;
    bool handleMouseDown(int keyCode) override;
    bool handleMouseUp(int keyCode) override;
    void handleMouseCancel(int keyCode) override;
    bool handleMouseMove() override;

    static const PropertyDescriptions& propertyDescriptions();
    // The part of (x, y, w, h) that progress p covers from the direction's starting edge.
    static vtypes::Rectangle getProgressRect(float p, int direction, vtypes::Rectangle rect);

    bool stretching = false;
    int direction = Right;
    bool interactable = false;
    bool pushed = false;

private:
    // Sets the progress from the cursor's place along the bar; raises "SetProgressValue" on a change.
    void followCursor();
};

class ProgressCircle : public ProgressImageBox {
public:
    ProgressCircle(const ystr& name, vtypes::Rectangle rect);
    static Object* create(const ystr& name, vtypes::Rectangle rect) { return new ProgressCircle(name, rect); }

    ystr getClassName() const override;
    PropertyDescriptions getPropertyDescriptions() const override;
    ystr getProperty(const ystr& name) const override;
    bool setProperty(const ystr& name, const ystr& value) override;
    void drawContent() override;

    static const PropertyDescriptions& propertyDescriptions();
    // The triangle list of the sector that progress p (strictly between 0 and 1) covers, as points of
    // the unit square (x right, y down).
    static yarray<vtypes::Vector2> sectorPoints(float p, int direction);

    // 0-3: clockwise starting at 0, 90, 180, 270 degrees; 4-7: the same, counter-clockwise.
    int direction = 0;
};

}  // namespace tarvoui
