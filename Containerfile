# repex serve as a container image: built and run on Debian 12 (bookworm)
# slim, as an unprivileged user, with the fonts the reports are set in.
#   podman build -t repex-serve -f Containerfile .
#   podman run --rm -p 8080:8080 -v ./token:/run/secrets/repex-token:ro repex-serve
# docs/serve.md runs it on Kubernetes.

FROM debian:bookworm-slim AS build
COPY scripts/install-deps.sh /src/scripts/install-deps.sh
RUN apt-get update -qq \
 && bash /src/scripts/install-deps.sh --build-only \
 && rm -rf /var/lib/apt/lists/*
COPY . /src
RUN cmake -G Ninja -S /src -B /build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr/local \
      -DREPEX_TESTS=OFF -DREPEX_BENCH=OFF -DREPEX_HOST=OFF \
 && ninja -C /build \
 && DESTDIR=/staging cmake --install /build \
 && rm -rf /staging/usr/local/include /staging/usr/local/lib/pkgconfig

FROM debian:bookworm-slim
# The libraries repex links, and the fonts: Liberation and DejaVu for the
# Latin faces Windows reports name (Arial, Times New Roman, Courier New
# fall back to their metric twins), AR PL UMing/UKai and WenQuanYi Micro
# Hei for Chinese, the sRGB profile of a PDF/A file's output intent.
RUN apt-get update -qq \
 && apt-get install -y -qq --no-install-recommends \
      libcairo2 libpango-1.0-0 libpangocairo-1.0-0 libpangoft2-1.0-0 libharfbuzz0b \
      libharfbuzz-subset0 libfreetype6 libfontconfig1 libjpeg62-turbo libpng16-16 zlib1g \
      libminizip1 libzint2.11 libpugixml1v5 libxlsxwriter4 libsqlite3-0 libpq5 \
      libcpp-httplib0.11 libstdc++6 \
      fontconfig fonts-liberation2 fonts-dejavu-core fonts-arphic-uming fonts-arphic-ukai \
      fonts-wqy-microhei icc-profiles-free \
 && rm -rf /var/lib/apt/lists/*
COPY --from=build /staging/usr/local/ /usr/local/
RUN ldconfig \
 && groupadd --system --gid 10001 repex \
 && useradd --system --uid 10001 --gid repex --home-dir /var/lib/repex --create-home repex
USER 10001:10001
WORKDIR /var/lib/repex
ENV TMPDIR=/tmp
EXPOSE 8080
# Beyond loopback the service asks for a token: mount it as a secret file.
ENTRYPOINT ["repex", "serve"]
CMD ["--address", "0.0.0.0", "--port", "8080", "--token-file", "/run/secrets/repex-token"]
