; What the GIMP batch test (grp_batch.scm) calls in GIMP 3's Script-Fu: files
; without a second name, export options in place of the drawable.
(define (grp-load path) (car (gimp-file-load RUN-NONINTERACTIVE path)))
(define (grp-load-as mode path) (car (file-grp-load mode path)))
(define (grp-layer image) (vector-ref (car (gimp-image-get-layers image)) 0))
(define (grp-layer-count image) (vector-length (car (gimp-image-get-layers image))))
(define (grp-save-as mode image path) (gimp-file-save mode image path -1))
(define (grp-type image) (car (gimp-image-get-base-type image)))
(define (grp-colours image) (car (gimp-palette-get-color-count (car (gimp-image-get-palette image)))))
(define (grp-width image) (car (gimp-image-get-width image)))
(define (grp-height image) (car (gimp-image-get-height image)))
(define (grp-convert-indexed image)
  (gimp-image-convert-indexed image CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 256 FALSE FALSE ""))
