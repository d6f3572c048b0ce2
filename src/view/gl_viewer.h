#pragma once
// The OpenGL viewer of TPZScene: uploads every display container to GPU
// buffers when it changes and draws them in the scene's order, then paints
// the overlay over them.
#include <QOpenGLBuffer>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QMatrix3x3>
#include <QOpenGLWidget>
#include <QTimer>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "view/camera.h"

namespace vornik {

class TPZScene;
class TDisplayContainer;
struct TDisplayBatch;

class TPZGLViewer : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    TPZGLViewer(TPZScene& scene, QWidget* parent);
    ~TPZGLViewer() override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    struct GpuBatch {
        std::unique_ptr<QOpenGLBuffer> buffer;
        std::unique_ptr<QOpenGLBuffer> normals;  // surfaces only
        int vertices = 0;
    };
    struct GpuImage {
        std::unique_ptr<QOpenGLTexture> texture;
        std::unique_ptr<QOpenGLBuffer> buffer;
    };
    struct GpuContainer {
        std::uint64_t revision = 0;
        std::vector<GpuBatch> batches;
        std::vector<GpuImage> images;
    };
    void Upload(const TDisplayContainer& c, GpuContainer& g);
    void DrawContainer(const TDisplayContainer& c, const float* mvp, const QMatrix3x3& normalMatrix);
    void DrawSurface(const TDisplayBatch& b, const GpuBatch& g, const float* mvp, const QMatrix3x3& normalMatrix);
    void ReleaseAll();
    // What the cached picture shows: the camera, the containers' revisions
    // (0 for hidden ones) and the look.
    struct SceneState {
        TViewMatrix mvp{};
        std::array<std::uint64_t, 8> revisions{};
        std::uint32_t background = 0;
        bool depthTest = false;
    };
    SceneState CurrentState() const;
    std::array<const TDisplayContainer*, 8> Containers() const;
    void ClearToBackground();
    void RenderScene(const TViewMatrix& mvp);
    void DrawCache(float dx, float dy);

    TPZScene& scene_;
    QOpenGLShaderProgram flat_, lit_, textured_;
    std::map<const TDisplayContainer*, GpuContainer> gpu_;
    std::unique_ptr<QOpenGLFramebufferObject> cache_;
    QOpenGLBuffer cacheQuad_{QOpenGLBuffer::VertexBuffer};
    SceneState cached_;
    bool renderAll_ = false;
    QTimer settle_;
};

}  // namespace vornik
