#pragma once
// Pictures given by URL in image views and buttons (UIImageView(URLWithAnimation),
// UIButton(URLWithAnimation)) and the cross-fade of an image view (UIImageView(Animation)).
//
// The downloading and caching are the web-image kit's (memory, disk, then the network through
// the HTTP client); these functions decide what a view shows when, what is cancelled, and
// whom they tell:
//   - a load shows its placeholder at once (none clears the view); without a URL (none or
//     empty) nothing more happens and the completion is never called;
//   - a new load of a view cancels the one before; only the last load of a view ever shows,
//     also when an earlier answer arrives later, and an earlier fade still running goes;
//   - a picture from the network fades in over 0.5 s; one from the memory or disk cache
//     shows at once; a failed load keeps the placeholder;
//   - a load of an image view or a button that failed for want of the network (no
//     connection, a time-out) is made again, once, when a request of the process succeeds
//     again or when the view moves into a window again, whichever comes first;
//   - the one completed filter (setWebImageCompletedFilter) sees every finished image-view
//     load first, failed ones and cache hits included, before the view changes; button loads
//     and image arrays do not call it;
//   - a caller's completion runs after the view changed, with (picture, error, cache type);
//   - views are held weakly: a view that went away hears nothing.
//
// Thread-safety: main thread only; the kit calls back there.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "views/Namespace.h"
#include "platform/foundation/Error.h"
#include "platform/kits/ImageCache.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"

namespace orv::views {

using WebImageURL = std::optional<std::string>;
// (picture or null, error or null, cache type).
using WebImageCompleted =
    std::function<void(const std::shared_ptr<orv::UIImage>& image, const orv::ErrorPtr& error, orv::ImageCacheType cacheType)>;
// (bytes received, bytes expected); the kit reports no progress at present.
using WebImageProgress = std::function<void(int64_t received, int64_t expected)>;
// The filter: (picture or null, URL, error or null, cache type, finished).
using WebImageCompletedFilter =
    std::function<void(const std::shared_ptr<orv::UIImage>& image, const std::string& url, const orv::ErrorPtr& error,
                       orv::ImageCacheType cacheType, bool finished)>;

// ---- UIImageView(URLWithAnimation) --------------------------------------------------------
// The short forms pass no placeholder, the option retry-failed, no progress, no completion
// unless they name one.
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url);
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder);
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     orv::WebImageOptions options);
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, WebImageCompleted completed);
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     WebImageCompleted completed);
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     orv::WebImageOptions options, WebImageCompleted completed);
void setImageWithURL(orv::UIImageView& view, const WebImageURL& url, std::shared_ptr<orv::UIImage> placeholder,
                     orv::WebImageOptions options, WebImageProgress progress, WebImageCompleted completed);
// Fills the animation images from the URLs, in the order their downloads finish, after the
// images the view had; the animation restarts with each picture.
void setAnimationImagesWithURLs(orv::UIImageView& view, const std::vector<std::string>& urls);
void cancelCurrentImageLoad(orv::UIImageView& view);
void cancelCurrentArrayLoad(orv::UIImageView& view);
// Not animated: at once. Animated: a copy on top fades in over 0.5 s, then the view takes
// the image.
void setImage(orv::UIImageView& view, std::shared_ptr<orv::UIImage> image, bool animated);
// One filter for the whole process (a later call replaces it; an empty one removes it).
void setWebImageCompletedFilter(WebImageCompletedFilter filter);

// ---- UIButton(URLWithAnimation) -----------------------------------------------------------
// One load per button, shared by images and backgrounds of every state: a new one cancels it.
// The picture is set for the state directly, without animation.
void setImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                     std::shared_ptr<orv::UIImage> placeholder = nullptr,
                     orv::WebImageOptions options = orv::WebImageRetryFailed, WebImageCompleted completed = {});
void setImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                     WebImageCompleted completed);
void setBackgroundImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                               std::shared_ptr<orv::UIImage> placeholder = nullptr,
                               orv::WebImageOptions options = orv::WebImageRetryFailed,
                               WebImageCompleted completed = {});
void setBackgroundImageWithURL(orv::UIButton& button, const WebImageURL& url, orv::UIControlState state,
                               WebImageCompleted completed);
void cancelCurrentImageLoad(orv::UIButton& button);
// Not animated: the image for normal, selected and highlighted. Animated: a button of the
// same type on top shows it, fading in over 0.3 s, then the same.
void setImage(orv::UIButton& button, std::shared_ptr<orv::UIImage> image, bool animated);

// ---- UIImageView(Animation) ---------------------------------------------------------------
// Cross-fades to the image over 0.7 s (the image already shown: nothing).
void setImageWithFadein(orv::UIImageView& view, std::shared_ptr<orv::UIImage> image);

// The UI image of a kit image (null for null).
std::shared_ptr<orv::UIImage> uiImageOfWebImage(const std::shared_ptr<const orv::Image>& image);

}  // namespace orv::views
