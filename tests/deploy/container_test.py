#!/usr/bin/env python3
"""The cover server's container image (deploy/Containerfile), built and run as
an operator would: read-only root, an unprivileged user, one port on the
loopback; its covers are covermaker-render's bytes, its health check passes,
SIGTERM ends it with 0, and it is small. Then the Kubernetes Deployment
(deploy/kubernetes) played by podman serves a cover.

Environment: COVER_SOURCE_DIR, COVER_RENDER_PROGRAM."""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import uuid
from urllib.parse import urlencode

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hosting  # noqa: E402

RENDER = os.environ["COVER_RENDER_PROGRAM"]
TEXTS = {"subject": "数学", "volume": "七年级", "editors": "张三\n李四"}
IMAGE_LIMIT = 300 * 1000 * 1000


def texts_file(directory):
    path = os.path.join(directory, "texts.json")
    with open(path, "w") as f:
        json.dump(TEXTS, f, ensure_ascii=False)
    os.chmod(directory, 0o755)
    os.chmod(path, 0o644)
    return path


def rendered():
    """covermaker-render's cover of TEXTS, from the build tree."""
    with tempfile.TemporaryDirectory() as d:
        return subprocess.run([RENDER, "-t", texts_file(d), "-o", "-"], check=True,
                              env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                              capture_output=True).stdout


class ContainerImage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        hosting.build_image()

    def run_server(self, *extra):
        name = "covermaker-test-" + uuid.uuid4().hex[:8]
        port = hosting.free_port()
        hosting.podman("run", "-d", "--name", name, "--network", "host", "--read-only",
                       "--read-only-tmpfs=false", "--cap-drop", "ALL",
                       "-e", "COVERMAKER_LISTEN=127.0.0.1:%d" % port, *extra, hosting.IMAGE)
        self.addCleanup(hosting.podman, "rm", "-f", "-t", "0", name, check=False)
        base = "http://127.0.0.1:%d" % port
        hosting.wait_for(lambda: hosting.answers(base + "/healthz"), 60, "the container's /healthz")
        return name, base

    def inspect(self, name, fmt):
        return hosting.podman("inspect", "--format", fmt, name).stdout.decode().strip()

    def test_serves_the_renderers_cover_read_only_as_a_user_and_stops_cleanly(self):
        name, base = self.run_server()
        # The server runs as the image's user, not as root.
        pid = self.inspect(name, "{{.State.Pid}}")
        with open("/proc/%s/status" % pid) as f:
            uids = re.search(r"^Uid:\s+(\d+)\s+(\d+)", f.read(), re.M)
        self.assertEqual(uids.groups(), ("10001", "10001"))
        self.assertEqual(self.inspect(name, "{{.HostConfig.ReadonlyRootfs}}"), "true")

        status, headers, body = hosting.get(base + "/cover.png?" + urlencode(TEXTS))
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "image/png")
        self.assertEqual(body, rendered(), "the container's cover differs from covermaker-render's")

        # The image's own health check (it has no shell: the server asks).
        check = hosting.podman("healthcheck", "run", name, check=False)
        self.assertEqual(check.returncode, 0, check.stderr.decode() + check.stdout.decode())

        # docker stop / podman stop: SIGTERM, then the exit status.
        hosting.podman("stop", "-t", "15", name)
        self.assertEqual(self.inspect(name, "{{.State.ExitCode}}"), "0")

    def test_the_renderer_runs_from_the_image(self):
        with tempfile.TemporaryDirectory() as d:
            texts = texts_file(d)
            out = hosting.podman("run", "--rm", "--network", "none", "--read-only",
                                 "-v", texts + ":/texts.json:ro", hosting.IMAGE,
                                 "covermaker-render", "-t", "/texts.json", "-o", "-").stdout
        self.assertEqual(out, rendered())

    def test_the_image_is_small_and_declares_what_an_operator_needs(self):
        size = int(hosting.podman("image", "inspect", "--format", "{{.Size}}", hosting.IMAGE).stdout)
        print("image size: %.1f MB" % (size / 1e6), file=sys.stderr)
        self.assertLess(size, IMAGE_LIMIT)
        config = hosting.podman("image", "inspect", "--format",
                                "{{.Config.User}}|{{json .Config.ExposedPorts}}|{{json .Config.Healthcheck}}",
                                hosting.IMAGE).stdout.decode()
        user, ports, health = config.strip().split("|", 2)
        self.assertEqual(user, "10001:10001")
        self.assertIn("8080/tcp", ports)
        self.assertIn("--check-health", health)

    def test_the_kubernetes_deployment_serves_a_cover(self):
        port = hosting.free_port()
        with open(os.path.join(hosting.SOURCE, "deploy", "kubernetes", "deployment.yaml")) as f:
            manifest = f.read()
        # On this machine pods share the host's network (where podman
        # maps no ports): one replica, on a free loopback port, its probes
        # asking that port.
        manifest = manifest.replace("replicas: 2", "replicas: 1").replace("0.0.0.0:8080", "127.0.0.1:%d" % port)
        manifest = re.sub(r"\n *ports:\n *- \{name: http, containerPort: 8080\}", "", manifest)
        manifest = manifest.replace("port: http", "port: %d" % port)
        self.assertNotIn("containerPort", manifest)
        with tempfile.NamedTemporaryFile("w", suffix=".yaml", delete=False) as f:
            f.write(manifest)
        self.addCleanup(os.unlink, f.name)
        hosting.podman("kube", "play", "--network", "host", f.name)
        self.addCleanup(hosting.podman, "kube", "down", f.name, check=False)
        base = "http://127.0.0.1:%d" % port
        hosting.wait_for(lambda: hosting.answers(base + "/healthz"), 60, "the pod's /healthz")
        status, _, body = hosting.get(base + "/cover.png?" + urlencode(TEXTS))
        self.assertEqual((status, body), (200, rendered()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
