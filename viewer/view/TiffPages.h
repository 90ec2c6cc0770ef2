// TiffPages: TIFF pages, each decoded into its image (TiffPage.h) when it is
// shown, printed or made a thumbnail.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/CString.h"
#include "viewer/view/ImagePages.h"

class InteractionTool;
struct StatusChange;
struct ViewRequest;
struct ViewStatus;

class TiffPages : public ImagePages {
public:
    using ImagePages::ImagePages;
    // Image selection; the other modes do nothing on the page.
    std::unique_ptr<InteractionTool> MakeTool(int mode) override;
    void Print() override { PrintTiffDocument(); }
    void PrintTiffDocument();
    std::vector<std::pair<int, int>> ThumbnailSizes(int count) override;
    int CreateThumbnail(int page) override;

protected:
    void TakePage(const ViewRequest& r) override;
    void SizePage(const ViewRequest& r, const ViewStatus& old, int W, int H) override;
    void LoadImage(const StatusChange& c) override;
    bool Repaints(const StatusChange& c) const override;
    CString NoImageText() const override;

private:
    bool m_pageImageFailed = false;  // the page shown could not be decoded
};
